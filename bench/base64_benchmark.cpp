// Decoding speed of the Base64 decoder, plain and with CR LF every 76 characters.
#include <benchmark/benchmark.h>

#include <random>

#include "endpoints/base64.h"

namespace {

std::string encodedReceipt(size_t bytes, bool wrapped) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::mt19937 random(42);
  std::string text;
  for (size_t i = 0; i < bytes / 3 * 4; ++i) {
    text.push_back(alphabet[random() % 64]);
    if (wrapped && i % 76 == 75) text.append("\r\n");
  }
  return text;
}

void decode(benchmark::State& state, bool wrapped) {
  const std::string text = encodedReceipt(static_cast<size_t>(state.range(0)), wrapped);
  std::string bytes;
  for (auto _ : state) {
    benchmark::DoNotOptimize(bridge::decodeBase64(text, bytes));
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_DecodeBase64(benchmark::State& state) { decode(state, false); }
void BM_DecodeBase64WrappedLines(benchmark::State& state) { decode(state, true); }

}  // namespace

BENCHMARK(BM_DecodeBase64)->Arg(4 << 10)->Arg(5 << 20);
BENCHMARK(BM_DecodeBase64WrappedLines)->Arg(5 << 20);
