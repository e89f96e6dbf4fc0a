#pragma once
// The console: line input with editing, width, title, clearing, and Ctrl+C.
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class LineStatus { Line, EndOfInput, Interrupted };

struct ConsoleLine {
  LineStatus status = LineStatus::Line;
  std::string text;  // UTF-8, without the line end
};

// Prepares the console once at start-up: UTF-8 in and out on Windows, the Ctrl+C handler.
void initConsole();
// Shows the prompt and reads one line; with line editing and history when stdin is a terminal.
ConsoleLine readConsoleLine(const std::string& prompt);
// Words offered for completion of the first word at the prompt.
void setCompletionWords(const std::vector<std::string>& words);
// Columns of the console, or 0 when stdout is no console.
int consoleWidth();
// Sets the console window's title; false when there is no console.
bool setConsoleTitle(const std::string& title);
// Clears the console; gives the exit status of the system's clear command.
int clearScreen();
// True once Ctrl+C was pressed since the last clearInterrupt().
bool interruptPending();
void clearInterrupt();
// True when standard input is an interactive console.
bool stdinIsConsole();

}  // namespace platform
