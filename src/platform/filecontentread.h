#pragma once
// One try at reading a file, shared by the systems' readFileContent.
#include <optional>
#include <string>

namespace platform {

// The file's content, or nullopt with the errno value of the failure in `error`.
std::optional<std::string> tryReadFileContent(const std::string& path, int& error);
// The text "<path>: <the errno value's reason>".
std::string readFailure(const std::string& path, int error);

}  // namespace platform
