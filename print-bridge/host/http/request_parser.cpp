#include "host/http/request_parser.h"

#include <algorithm>

namespace bridge {

namespace {
std::string_view view(boost::beast::string_view text) { return {text.data(), text.size()}; }
}  // namespace

RequestParser::RequestParser(Request& request) : request_(request) {}

void RequestParser::on_request_impl(boost::beast::http::verb, string_view method, string_view target, int version,
                                    error_code&) {
  request_.method.assign(method.data(), method.size());
  request_.target.assign(target.data(), target.size());
  request_.version = static_cast<unsigned>(version);
  // Beast parses a head only once all of it is buffered, so its lines fit in what is buffered.
  request_.headers.reserve(headWithin_, 32);
}

void RequestParser::on_field_impl(boost::beast::http::field, string_view name, string_view value, error_code&) {
  request_.headers.add(view(name), view(value));
}

std::size_t RequestParser::on_body_impl(string_view bytes, error_code&) {
  if (body_ != nullptr && bodyBytes_ < keepLimit_)
    body_->append({bytes.data(), static_cast<size_t>(std::min<std::uint64_t>(bytes.size(), keepLimit_ - bodyBytes_))});
  bodyBytes_ += bytes.size();
  return bytes.size();
}

std::size_t RequestParser::on_chunk_body_impl(std::uint64_t, string_view bytes, error_code& ec) {
  return on_body_impl(bytes, ec);
}

}  // namespace bridge
