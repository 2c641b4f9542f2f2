#pragma once
// Files, the downloaded-file cache and the HTTP form POST of UtilsExtend.
//
// Base paths on this platform are real folders: reads (LoadAllFiles, FileDecoder) go to the
// packaged-content folder (Application::PackagedContentPath), writes (WriterDecoder) to the
// data folder (Application::DataPath), since the packaged folder may be read-only.
// The HTTP operations are cooperative tasks; start them with StartTask.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/tasks/Task.h"
#include "engine/web/WebForm.h"
#include "src/utils/UtilsExtendJson.h"

namespace zorvan::UtilsExtend {

namespace detail {
std::optional<std::string> CachedText(std::string_view filePath);
std::string ReadWholeFile(const std::string& path);
// Writes a temporary file beside the target and renames it over the target, so a crash
// leaves the old file or the new one, never half of one. Throws std::runtime_error.
void WriteFileAtomically(const std::string& path, std::string_view text);
void LogWritten(std::string_view filePath);
}  // namespace detail

// GET fullPath and keep the body under relativePath, replacing an earlier entry. A failed
// request (refused, time-out, an error status) is logged and stores nothing.
engine::Task DownlodFile(std::string relativePath, std::string fullPath);
// The cached bytes, or nothing.
std::optional<std::vector<uint8_t>> GetFileData(std::string_view filePath);
// The cached bytes as UTF-8 text (T = std::string) or decoded as JSON; any failure, a
// missing entry included, gives T's default.
template <typename T>
T GetFileData(std::string_view filePath) {
    std::optional<std::string> text = detail::CachedText(filePath);
    if (!text) return T{};
    if constexpr (std::is_same_v<T, std::string>) return *text;
    else return DecodeJson<T>(*text);
}

using FormFiller = std::function<void(engine::WebForm&)>;
using TextCallback = std::function<void(const std::string&)>;
// POSTs the form (empty when there is no filler) with the POST time-out; on failure calls
// errorCall with the request's error and logs it, else returnCall with the body.
engine::Task PostRequest(std::string url, FormFiller dataField, TextCallback returnCall, TextCallback errorCall);
// Seconds without progress before a POST fails; 10 unless set.
int PostRequestTimeout();
void SetPostRequestTimeout(int seconds);

// The packaged-content folder with a trailing "/": the base of the read operations.
std::string GetConfigPath();
std::string StreamPath();
// The data folder with a trailing "/": the base of WriterDecoder.
std::string WritePath();

// The files (not folders) in StreamPath joined with relativeFilePath, sorted; with a mask
// only the names matching it ("*" any run, "?" one character). Throws
// std::filesystem::filesystem_error for a folder that cannot be listed.
std::vector<std::string> LoadAllFiles(std::string_view relativeFilePath, std::string_view mask = {});

// EncodeObject(obj) as the whole file WritePath joined with filePath, then logs
// filePath + "写入成功!!". Throws std::runtime_error when it cannot be written.
template <typename T>
void WriterDecoder(std::string_view filePath, const T& obj) {
    detail::WriteFileAtomically(WritePath() + std::string(filePath), EncodeObject(obj));
    detail::LogWritten(filePath);
}

// DecodeJson<T> of the file StreamPath + filePath; throws std::runtime_error when it cannot
// be read.
template <typename T>
T FileDecoder(std::string_view filePath) {
    return DecodeJson<T>(detail::ReadWholeFile(StreamPath() + std::string(filePath)));
}

// The part after the last "/" or "\", or the whole text.
std::string FileOrFolderName(std::string_view path);

}  // namespace zorvan::UtilsExtend
