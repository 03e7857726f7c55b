// Shows whether a program turns QuickEdit off in the console it is started in.
//   quickedit_probe.exe RESULT_FILE PROGRAM
// Run in a console (under Wine: with a terminal as standard input). Turns QuickEdit on in this
// console, starts PROGRAM in the same console, waits until it listens on 127.0.0.1:19000 (its
// start-up is then done), reads the console's input mode again and ends PROGRAM. RESULT_FILE gets
// the two modes, in hex: "before after".
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

bool listening(unsigned short port) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  closesocket(s);
  return connected;
}

int fail(const char* what) {
  std::fprintf(stderr, "quickedit_probe: %s (error %lu)\n", what, GetLastError());
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return fail("usage: quickedit_probe.exe RESULT_FILE PROGRAM");
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(input, &mode)) return fail("standard input is no console");
  if (!SetConsoleMode(input, mode | ENABLE_QUICK_EDIT_MODE | ENABLE_EXTENDED_FLAGS)) return fail("SetConsoleMode");
  DWORD before = 0;
  GetConsoleMode(input, &before);

  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  std::wstring command = std::wstring(L"\"") + argv[2] + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // No CREATE_NEW_CONSOLE: the program shares this console.
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return fail("CreateProcessW");
  bool started = false;
  for (int i = 0; i < 600 && !started; ++i) {
    if (WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0) break;
    started = listening(19000);
  }
  DWORD after = 0;
  GetConsoleMode(input, &after);
  TerminateProcess(process.hProcess, 0);
  WaitForSingleObject(process.hProcess, 10000);
  if (!started) return fail("the program did not listen on port 19000");

  FILE* result = _wfopen(argv[1], L"w");
  if (!result) return fail("cannot write the result file");
  std::fprintf(result, "%lx %lx\n", before, after);
  std::fclose(result);
  return 0;
}
