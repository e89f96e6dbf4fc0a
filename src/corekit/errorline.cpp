// The error line of a failed command and the record of the last failure.
#include <filesystem>
#include <ios>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <tuple>

#include "corekit/errors.h"
#include "corekit/message.h"
#include "corekit/select.h"

namespace corekit {

namespace {

std::optional<FailureRecord> lastRecord;

std::string baseName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The kind's plain words and the text of a failure that did not come from a corekit::Error
// (never the name of an exception type).
std::pair<std::string, std::string> describeForeign(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const IndexError& x) {
    return {"Out of range", x.what()};
  } catch (const std::bad_alloc&) {
    return {"", "Out of memory"};
  } catch (const std::ios_base::failure& x) {
    return {"I/O error", x.what()};
  } catch (const std::system_error& x) {
    return {"I/O error", x.what()};
  } catch (const std::out_of_range& x) {
    return {"Out of range", x.what()};
  } catch (const std::invalid_argument& x) {
    return {"Invalid value", x.what()};
  } catch (const std::exception& x) {
    return {"Error", x.what()};
  } catch (...) {
    return {"Error", "Unknown failure"};
  }
}

// Fills in kind name, text and the raise point of the failure `e`.
void describe(const std::exception_ptr& e, FailureRecord& record) {
  if (!e) {
    record.kindName = "Error";
    record.text = "Unknown failure";
    return;
  }
  try {
    std::rethrow_exception(e);
  } catch (const Error& x) {
    record.kindName = x.kindName();
    record.text = x.what();
    record.trace.push_back({baseName(x.where().file_name()), static_cast<int>(x.where().line())});
  } catch (const KeyboardInterrupt& x) {
    // Shown as its text alone, as the user expects after pressing Ctrl+C.
    record.text = x.what();
  } catch (...) {
    std::tie(record.kindName, record.text) = describeForeign(e);
  }
}

}  // namespace

std::string err(std::exception_ptr e, const std::string& loopFile, int loopLine, ErrorForm form) {
  FailureRecord record;
  record.failure = e;
  if (!loopFile.empty()) record.trace.push_back({baseName(loopFile), loopLine});
  describe(e, record);
  std::string line = record.kindName.empty() || form == ErrorForm::TextAlone
                         ? record.text
                         : record.kindName + ": " + record.text;
  lastRecord = std::move(record);
  return line;
}

std::string errTrace() {
  if (!lastRecord) return "No error has been recorded yet.";
  std::string text;
  for (const auto& level : lastRecord->trace) {
    if (!text.empty()) text += ", ";
    text += level.file + " " + std::to_string(level.line);
  }
  return text;
}

std::optional<FailureRecord> lastFailure() { return lastRecord; }

void forgetLastFailure() { lastRecord.reset(); }

}  // namespace corekit
