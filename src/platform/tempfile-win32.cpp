// Temporary files through CreateFileW with CREATE_NEW. The file takes the default access
// of the user's temporary folder (%TEMP% under the user's profile), which is private to
// the user; no access list of its own is set.
#include <windows.h>

#include <atomic>
#include <random>

#include "failures/failures.h"
#include "platform/syserror.h"
#include "platform/tempfile.h"
#include "platform/utf16.h"

namespace platform {

namespace {

// Eight characters mixed from a per-process seed, the process id, the clock and a counter; the
// counter sets apart calls within one clock tick. A clash stays possible, and createTempTextFile
// handles it by trying again.
std::string uniquePart() {
  static std::atomic<unsigned> counter{0};
  static const unsigned seed = std::random_device{}();
  std::mt19937 gen(seed ^ (GetCurrentProcessId() * 2654435761u) ^ GetTickCount() ^
                   (counter.fetch_add(1) * 40503u));
  const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string part;
  for (int i = 0; i < 8; ++i) part += digits[gen() % 36];
  return part;
}

// Text mode: each LF goes out as CR LF.
std::string withCrLf(std::string_view text) {
  std::string out;
  // Room for one line break in 16 characters; text with more breaks just makes the string grow.
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

std::string tempFolder() {
  wchar_t buffer[MAX_PATH + 2];
  DWORD n = GetTempPathW(MAX_PATH + 2, buffer);
  // On success n excludes the terminator; when the buffer is too small it is the size needed.
  // Anything above MAX_PATH + 1 therefore means that the buffer was not filled.
  if (n == 0 || n > MAX_PATH + 1)
    throw failures::IOError("Cannot find the temporary folder: " + systemErrorText(GetLastError()));
  // The trimming below stops at three characters, because "C:\" without its separator would mean
  // the current folder of that drive.
  std::string folder = fromWide(std::wstring_view(buffer, n));
  while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder;
}

std::string createTempTextFile(std::string_view prefix, std::string_view suffix,
                               std::string_view utf8Text) {
  std::string folder = tempFolder();
  // Converted before writing, so that `done` is compared with the bytes really sent, added CRs
  // included.
  std::string bytes = withCrLf(utf8Text);
  // Only a name already in use leads to another attempt; other errors would most likely repeat and
  // are thrown at once.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = folder + "\\" + std::string(prefix) + uniquePart() + std::string(suffix);
    // CREATE_NEW makes the check for an existing file and the creation one step. Others may read
    // the file while it is open, but not write or delete it.
    HANDLE h = CreateFileW(toWide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      DWORD error = GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      throw failures::IOError("Cannot create a temporary file in " + folder + ": " +
                              systemErrorText(error));
    }
    size_t done = 0;
    DWORD error = 0;
    while (done < bytes.size()) {
      DWORD written = 0;
      // WriteFile counts in 32 bits, so the text goes out in pieces of at most 1 MiB: 2.5 MiB
      // takes 1, 1 and 0.5 when each is accepted whole.
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
      if (!WriteFile(h, bytes.data() + done, chunk, &written, nullptr)) error = GetLastError();
      // Success with nothing written must end the loop too, as `done` would never advance.
      if (error != 0 || written == 0) break;
      done += written;
    }
    // Closed before any deletion, since the handle does not share delete access and DeleteFileW
    // would fail while it is open. The order of the condition also closes it after a write error,
    // keeping that first error.
    if (!CloseHandle(h) && error == 0) error = GetLastError();
    if (done < bytes.size() || error != 0) {
      DeleteFileW(toWide(path).c_str());
      throw failures::IOError("Cannot write the temporary file " + path + ": " +
                              (error != 0 ? systemErrorText(error) : "the system took no more"));
    }
    return path;
  }
  throw failures::IOError("Cannot create a temporary file in " + folder + ": no unused name found");
}

std::optional<FileStamp> fileStamp(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(toWide(path).c_str(), GetFileExInfoStandard, &data)) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::nullopt;
    throw failures::IOError(path + ": " + systemErrorText(error));
  }
  FileStamp stamp;
  // Widened before the shift, which a 32-bit value could not take: high 1 and low 5 give
  // 4294967301.
  stamp.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  // Counts of 100 ns, unlike the nanoseconds on POSIX, so stamps are for comparing with others
  // from the same system.
  stamp.modified = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
      data.ftLastWriteTime.dwLowDateTime);
  return stamp;
}

bool deleteFile(const std::string& path) { return DeleteFileW(toWide(path).c_str()) != 0; }

}  // namespace platform
