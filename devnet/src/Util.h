#pragma once

#include <cstdint>
#include <filesystem>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <string>

namespace devnet {

using json = nlohmann::ordered_json;

// Reply envelope of every JSON service: {"code": 0, "data": ..., "msg": "ok"}.
void replyOk(httplib::Response &res, const json &data);
// Refusal: {"code": 1, "err": err, "msg": msg, "data": null}, HTTP status as given.
void replyErr(httplib::Response &res, int err, const std::string &msg, int status = 200);
void replyJson(httplib::Response &res, const json &body, int status = 200);

// Parses a request body as a JSON object; false when it is not one.
bool parseObject(const std::string &body, json &out);

int64_t unixSeconds();
int64_t unixMillis();
// Local calendar date of a Unix time as "YYYY-MM-DD".
std::string localDate(int64_t unixSec);
// "MM-dd" of a "YYYY-MM-DD" date.
std::string monthDay(const std::string &date);
// Local "YYYY-MM-DD HH:MM:SS".
std::string localDateTime(int64_t unixSec);

uint64_t fnv1a(const std::string &text);
uint64_t splitmix64(uint64_t x);
std::string toHex(const unsigned char *data, size_t size);
bool fromHex(const std::string &hex, unsigned char *out, size_t size);
std::string randomHex(size_t bytes);
std::string uuidV4();
bool isUuid(const std::string &text);
std::string base64(const std::string &bytes);
std::string base64Decode(const std::string &text);
bool isIPv4(const std::string &text);
// Writes `content` to `path` so that it survives a crash or a kill as soon as this returns:
// a temporary file in the same folder, flushed to disk, renamed over `path`, and the folder
// flushed so that the rename itself is on disk. Returns an empty text, else why not.
std::string writeDurably(const std::filesystem::path &path, const std::string &content);
// Flushes a file that is already in place, and its folder (which holds its name), to disk;
// returns an empty text, else why not.
std::string syncToDisk(const std::filesystem::path &path);
// A request that names neither a length nor chunked transfer has no body (HTTP/1.1 framing).
// The server library would wait for the connection to close instead, then refuse it: such a
// request is given the length 0 before it is read.
void noBodyWithoutLength(const httplib::Request &req);

// Keeps only characters that are safe in a file name; never empty.
std::string safeFileName(const std::string &name);

} // namespace devnet
