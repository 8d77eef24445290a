#include "downloads.h"
#include "paths.h"

#include "codes.h"
#include "content_store.h"
#include "content_tasks.h"
#include "http_client.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace nodecore {

namespace {

// An installer download may take a while on a slow line; it fails only when no byte moves
// for this long (checked by libcurl's low-speed guard) or after this overall limit.
constexpr auto downloadTimeout = std::chrono::minutes(30);

bool isHttpUrl(const std::string &url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

std::string trimSlash(std::string url) {
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url;
}

} // namespace

Downloads::~Downloads() {
    shutdown();
}

void Downloads::shutdown() {
    std::lock_guard lock(_mutex);
    for (auto &[path, job] : _jobs)
        if (job)
            job->cancelled = true;
    for (auto &[path, job] : _jobs)
        if (job && job->thread.joinable())
            job->thread.join();
}

Outcome Downloads::start(const std::string &cid, const std::string &path, const std::string &locatorURL) {
    if (!isContentId(cid))
        return {RequestInvalid,
                "cid \"" + cid + "\" is not a content id (\"hv\" and 40 lower-case hex digits)"};
    if (path.empty() || !fs::u8path(path).is_absolute() || !fs::u8path(path).has_filename())
        return {RequestInvalid, "download_path must be an absolute file path"};
    if (!isHttpUrl(locatorURL))
        return {RequestInvalid, "locator_url must be an http or https address"};
    const fs::path target = fs::u8path(path);
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec || !fs::is_directory(target.parent_path(), ec))
        return {DownloadFileFailed, "cannot create the folder " + utf8(target.parent_path())};

    std::lock_guard lock(_mutex);
    auto &slot = _jobs[path];
    if (slot) {
        {
            std::lock_guard jl(slot->mutex);
            if (slot->status == "downloading")
                return {Ok, "download already under way"};
        }
        if (slot->thread.joinable())
            slot->thread.join();
    }
    slot = std::make_unique<Job>();
    Job &job = *slot;
    job.thread = std::thread(run, std::ref(job), trimSlash(locatorURL) + "/content/" + cid, cid, path);
    return {};
}

void Downloads::run(Job &job, std::string url, std::string cid, std::string path) {
    const fs::path target = fs::u8path(path);
    const fs::path temp = fs::u8path(path + tempSuffix);
    Transfer transfer;
    transfer.timeout = std::chrono::duration_cast<std::chrono::milliseconds>(downloadTimeout);
    transfer.cancelled = &job.cancelled;
    transfer.progress = [&job](std::uint64_t done, std::uint64_t total) {
        job.done = done;
        if (total != 0)
            job.total = total;
    };
    const HttpResult result = HttpClient::download(url, temp, 0, transfer);
    std::string error;
    if (!result.error.empty())
        error = result.error;
    else if (result.status != 200)
        error = "the server answered HTTP " + std::to_string(result.status);
    std::error_code ec;
    if (error.empty()) {
        const std::uint64_t size = fs::file_size(temp, ec);
        if (ec || (job.total != 0 && size != job.total))
            error = "the file arrived incomplete";
    }
    // The bytes must be the ones the content id names; a file of other bytes is never kept.
    if (error.empty() && !fileMatchesContentId(utf8(temp), cid, &job.cancelled))
        error = job.cancelled ? "cancelled" : "the downloaded file does not match its content id " + cid;
    if (error.empty()) {
        fs::rename(temp, target, ec);
        if (ec)
            error = "cannot rename the finished file: " + ec.message();
    }
    if (!error.empty())
        fs::remove(temp, ec);
    else
        job.total = job.done.load();
    std::lock_guard lock(job.mutex);
    job.status = error.empty() ? "done" : "failed";
    job.error = error;
}

bool Downloads::progress(const std::string &path, DownloadProgress &out) const {
    std::lock_guard lock(_mutex);
    const auto it = _jobs.find(path);
    if (it == _jobs.end() || !it->second)
        return false;
    const Job &job = *it->second;
    out.total = job.total;
    out.done = job.done;
    std::lock_guard jl(job.mutex);
    out.status = job.status;
    out.error = job.error;
    // Every byte may have arrived while the file is still being checked: the count reaches the
    // total only once the file is checked and in place, so that a reader of the share never
    // takes a download for finished before its file exists.
    if (out.status == "downloading" && out.total != 0 && out.done >= out.total)
        out.done = out.total - 1;
    return true;
}

Outcome Downloads::cancel(const std::string &path) {
    std::unique_ptr<Job> job;
    {
        std::lock_guard lock(_mutex);
        const auto it = _jobs.find(path);
        if (it == _jobs.end())
            return {DownloadFileFailed, "no download of " + path};
        job = std::move(it->second);
        _jobs.erase(it);
    }
    job->cancelled = true;
    if (job->thread.joinable())
        job->thread.join();
    std::error_code ec;
    fs::remove(fs::u8path(path + tempSuffix), ec);
    return {};
}

} // namespace nodecore
