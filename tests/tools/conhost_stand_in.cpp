// Stands in for Windows' conhost.exe in the installer test's Wine prefix: Wine's own conhost runs
// no command line given to it. Like Windows' conhost given a command line, it runs that command
// line and lives as long as the program does. First it writes, to conhost-call.txt beside
// itself, how it was started: "show N" (the show state its starter asked for, "show -" for none)
// and, on the next line, the command line it runs.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// The command line after the program's own name, which may be quoted.
const wchar_t* commandTail(const wchar_t* line) {
  if (*line == L'"') {
    ++line;
    while (*line && *line != L'"') ++line;
    if (*line) ++line;
  } else {
    while (*line && *line != L' ' && *line != L'\t') ++line;
  }
  while (*line == L' ' || *line == L'\t') ++line;
  return line;
}

std::wstring besideMe(const wchar_t* name) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L'\\') + 1) + name;
}

}  // namespace

int wmain(int, wchar_t**) {
  std::wstring command = commandTail(GetCommandLineW());
  STARTUPINFOW own{};
  own.cb = sizeof own;
  GetStartupInfoW(&own);
  if (FILE* record = _wfopen(besideMe(L"conhost-call.txt").c_str(), L"w, ccs=UTF-8")) {
    if (own.dwFlags & STARTF_USESHOWWINDOW)
      std::fwprintf(record, L"show %u\n", static_cast<unsigned>(own.wShowWindow));
    else
      std::fwprintf(record, L"show -\n");
    std::fwprintf(record, L"%ls\n", command.c_str());
    std::fclose(record);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return 1;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  return static_cast<int>(status);
}
