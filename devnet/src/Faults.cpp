/*
 * Injects faults into the HTTP server's answers. A rule comes either from a request's
 * X-Devnet-Fault header or from the stored list. A pre-routing hook picks at most one rule per
 * request and skips /control paths. For "reply", "drop", "hang" and "huge" it answers by itself.
 * For "passthrough", "throttle" and "corrupt" it leaves the fault in a thread-local, and
 * afterHandler then reshapes the service's answer; readBody paces an upload for a throttle fault.
 * The stored list is guarded by `_mutex`, and every wait checks the shared stopping flag so a stop
 * cuts it short.
 */
#include "Faults.h"

#include <chrono>
#include <memory>
#include <thread>

namespace devnet {

namespace {

// The fault that hit the request being handled on this thread (each request runs on one thread).
thread_local std::optional<Fault> t_current;

// Cuts at the first ';', so every parameter goes, not only the charset: "text/html; charset=utf-8"
// gives "text/html", and a type without parameters comes back unchanged.
std::string withoutCharset(const std::string &type) {
    const auto semi = type.find(';');
    return semi == std::string::npos ? type : type.substr(0, semi);
}

// Decodes UTF-8 one sequence at a time. A two-byte sequence becomes its code point when that fits
// a byte (C3 A9 gives 0xE9); three- and four-byte sequences and larger code points become '?'.
// Lone bytes, stray continuation bytes included, are copied as they are.
std::string toLatin1(const std::string &utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = utf8[i];
        uint32_t cp = c;
        size_t len = 1;
        // The bound check keeps a two-byte lead at the very end from reading past the string; such
        // a lead byte is then copied unchanged.
        if (c >= 0xc0 && c < 0xe0 && i + 1 < utf8.size()) {
            cp = ((c & 0x1f) << 6) | (utf8[i + 1] & 0x3f);
            len = 2;
        } else if (c >= 0xe0 && c < 0xf0) {
            cp = 0x10000; // outside Latin-1
            len = 3;
        } else if (c >= 0xf0) {
            cp = 0x10000;
            len = 4;
        }
        out += cp <= 0xff ? static_cast<char>(cp) : '?';
        i += len;
    }
    return out;
}

// A rule's path against a request's: exact, or with "*" standing for any run of characters
// ("/ap/*/content/*" is every item of every access point's content store).
bool pathMatches(const std::string &pattern, const std::string &path) {
    if (pattern == "*")
        return true;
    size_t p = 0, s = 0, star = std::string::npos, mark = 0;
    while (s < path.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = s;
        } else if (p < pattern.size() && pattern[p] == path[s]) {
            ++p;
            ++s;
        } else if (star != std::string::npos) {
            p = star + 1;
            s = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

// A missing field takes a default; size, rate and stall_after keep the struct's own initial
// values. A field of the wrong type makes json::value throw, and that becomes the error text.
std::optional<Fault> Fault::fromJson(const json &j, std::string &error) {
    if (!j.is_object()) {
        error = "a fault is a JSON object";
        return std::nullopt;
    }
    Fault f;
    try {
        f.path = j.value("path", "");
        f.method = j.value("method", "");
        f.param = j.value("param", "");
        f.count = j.value("count", 0);
        f.kind = j.value("kind", "reply");
        f.status = j.value("status", 200);
        f.body = j.value("body", "");
        f.contentType = j.value("content_type", "");
        f.delayMs = j.value("delay_ms", 0);
        f.size = j.value("size", f.size);
        f.chunks = j.value("chunks", 0);
        f.noLength = j.value("no_length", false);
        f.charset = j.value("charset", "");
        f.rate = j.value("rate", f.rate);
        f.stallAfter = j.value("stall_after", f.stallAfter);
    } catch (const std::exception &e) {
        error = std::string("bad fault field: ") + e.what();
        return std::nullopt;
    }
    static const char *kinds[] = {"reply", "drop", "hang", "huge", "passthrough", "throttle", "corrupt"};
    if (std::find(std::begin(kinds), std::end(kinds), f.kind) == std::end(kinds)) {
        error = "unknown kind: " + f.kind;
        return std::nullopt;
    }
    // Rate is checked against zero because readBody divides by it.
    if (f.status < 100 || f.status > 599 || f.delayMs < 0 || f.chunks < 0 || f.count < 0 || f.rate == 0) {
        error = "status, delay_ms, chunks, count or rate out of range";
        return std::nullopt;
    }
    // A hang, or a throttle with a stall point, given no delay holds the connection for 120000 ms
    // rather than letting go at once.
    if ((f.kind == "hang" || (f.kind == "throttle" && f.stallAfter > 0)) && f.delayMs == 0)
        f.delayMs = 120000;
    return f;
}

json Fault::toJson() const {
    return json{{"id", id},
                {"path", path},
                {"method", method},
                {"param", param},
                {"count", count},
                {"kind", kind},
                {"status", status},
                {"body", body},
                {"content_type", contentType},
                {"delay_ms", delayMs},
                {"size", size},
                {"chunks", chunks},
                {"no_length", noLength},
                {"charset", charset},
                {"rate", rate},
                {"stall_after", stallAfter}};
}

// The id is stamped on the copy that is stored, so ids grow with each add and are not reused after
// clear().
int Faults::add(Fault fault) {
    std::lock_guard lock(_mutex);
    fault.id = _nextId++;
    _rules.push_back(fault);
    return fault.id;
}

void Faults::clear() {
    std::lock_guard lock(_mutex);
    _rules.clear();
}

json Faults::list() const {
    std::lock_guard lock(_mutex);
    json out = json::array();
    for (const auto &f : _rules)
        out.push_back(f.toJson());
    return out;
}

// Searches from the newest rule back, so a later rule shadows an older one for the same request. A
// param of "name" only needs the parameter to be present; "name=value" also needs that value.
std::optional<Fault> Faults::take(const httplib::Request &req) {
    std::lock_guard lock(_mutex);
    for (auto it = _rules.rbegin(); it != _rules.rend(); ++it) {
        if (!pathMatches(it->path, req.path))
            continue;
        if (!it->method.empty() && it->method != req.method)
            continue;
        if (!it->param.empty()) {
            const size_t eq = it->param.find('=');
            const std::string name = it->param.substr(0, eq);
            if (!req.has_param(name) ||
                (eq != std::string::npos && req.get_param_value(name) != it->param.substr(eq + 1)))
                continue;
        }
        // The copy is taken before the decrement, so the caller sees the count as it stood before
        // this hit.
        Fault f = *it;
        // A count of 0 means the rule never runs out. A positive count is used up one hit at a
        // time, and the rule is erased when it reaches zero; `std::next(it).base()` is the forward
        // iterator to the same element.
        if (it->count > 0 && --it->count == 0)
            _rules.erase(std::next(it).base());
        return f;
    }
    return std::nullopt;
}

// Sleeps in steps of at most 20 ms and checks the stopping flag between them, so a two-minute hang
// ends within about 20 ms of a stop. A delay of zero or less does not sleep.
void Faults::sleepFor(int ms) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!_stopping && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 20)));
}

void Faults::install(httplib::Server &server) {
    server.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
        // Cleared first, so a passthrough fault left on this worker thread by an earlier request
        // cannot reach this one.
        t_current.reset();
        noBodyWithoutLength(req);
        // Control requests are never faulted, not even by a "*" rule.
        if (req.path.rfind("/control", 0) == 0)
            return httplib::Server::HandlerResponse::Unhandled;
        std::optional<Fault> fault;
        // A header fault wins over the stored rules and uses up none of them. Text that is not
        // JSON parses to a discarded value, which fromJson rejects as not an object.
        if (req.has_header("X-Devnet-Fault")) {
            std::string error;
            fault =
                Fault::fromJson(json::parse(req.get_header_value("X-Devnet-Fault"), nullptr, false), error);
            if (!fault) {
                replyErr(res, 1001, "X-Devnet-Fault: " + error, 400);
                return httplib::Server::HandlerResponse::Handled;
            }
        }
        if (!fault)
            fault = take(req);
        if (!fault)
            return httplib::Server::HandlerResponse::Unhandled;
        // Hang and throttle use delay_ms for their own purposes; every other kind waits for it
        // before it acts.
        if (fault->kind != "hang" && fault->kind != "throttle" && fault->delayMs > 0)
            sleepFor(fault->delayMs);
        if (apply(*fault, res))
            return httplib::Server::HandlerResponse::Handled;
        // Only passthrough, throttle and corrupt reach this point, because apply refuses exactly
        // those.
        t_current = fault; // passthrough: the service answers, afterHandler reshapes it
        return httplib::Server::HandlerResponse::Unhandled;
    });
}

// The fault is cleared before use, so it reshapes exactly one answer. A content type set in the
// rule replaces the one the service gave.
void Faults::afterHandler(httplib::Response &res) {
    if (!t_current)
        return;
    const Fault fault = *t_current;
    t_current.reset();
    if (fault.kind == "corrupt")
        corrupt(res);
    std::string type = fault.contentType.empty() ? res.get_header_value("Content-Type") : fault.contentType;
    shape(fault, res, type);
}

bool Faults::readBody(const httplib::Request &req, const httplib::ContentReader &reader,
                      httplib::Request &into, const std::string &spillPart, const Spill &spill) {
    std::optional<Fault> throttle;
    // Pacing applies only when the pre-routing hook left a throttle fault for this request.
    if (t_current && t_current->kind == "throttle")
        throttle = t_current;
    const auto start = std::chrono::steady_clock::now();
    uint64_t read = 0;
    // Holds each piece back until the rate allows it; at the stall point, holds the connection
    // without reading for delay_ms and gives up.
    auto pace = [this, &throttle, &read, start](size_t n) {
        if (_stopping)
            return false;
        read += n;
        if (!throttle)
            return true;
        // At the stall point the read waits delay_ms and then fails, so onSpooled answers 400.
        if (throttle->stallAfter > 0 && read >= throttle->stallAfter) {
            sleepFor(throttle->delayMs);
            return false;
        }
        // Each piece is due at start plus bytes-so-far divided by rate. At a rate of 1000 and 500
        // bytes read, it is due at 500 ms; a lead of under 5 ms is not slept.
        const auto due = start + std::chrono::microseconds(read * 1000000 / throttle->rate);
        const auto ahead =
            std::chrono::duration_cast<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
        if (ahead.count() >= 5)
            sleepFor(static_cast<int>(ahead.count()));
        return !_stopping;
    };
    if (req.is_multipart_form_data()) {
        httplib::MultipartFormDataMap::iterator part = into.files.end();
        bool spilling = false;
        return reader(
            [&into, &part, &spilling, &spillPart, &spill](const httplib::MultipartFormData &file) {
                // Called once per part header. `part` marks the entry that later bytes fill, and
                // `spilling` is set only for the part named `spillPart`, and only when a spill
                // callback is given.
                part = into.files.emplace(file.name, file);
                spilling = spill && !spillPart.empty() && file.name == spillPart;
                return true;
            },
            [&part, &into, &pace, &spilling, &spill](const char *data, size_t n) {
                // A spilled part's bytes go only to `spill`; returning false from either callback
                // aborts the read.
                if (spilling) {
                    if (!spill(data, n))
                        return false;
                } else if (part != into.files.end()) {
                    part->second.content.append(data, n);
                }
                return pace(n);
            });
    }
    // A body that is not multipart is gathered whole into `into.body`, paced the same way.
    return reader([&into, &pace](const char *data, size_t n) {
        into.body.append(data, n);
        return pace(n);
    });
}

// Returns true when the fault has answered by itself, and false when the service must answer.
bool Faults::apply(const Fault &fault, httplib::Response &res) {
    if (fault.kind == "passthrough" || fault.kind == "throttle" || fault.kind == "corrupt")
        return false;
    if (fault.kind == "hang")
        sleepFor(fault.delayMs);
    if (fault.kind == "drop" || fault.kind == "hang") {
        // Headers announce a body that never comes: the client sees the connection closed.
        res.status = 200;
        // A length of 1000 is announced, but the provider fails at once.
        res.set_content_provider(1000, "application/json",
                                 [](size_t, size_t, httplib::DataSink &) { return false; });
        return true;
    }
    if (fault.kind == "huge") {
        auto provider = [](size_t offset, size_t length, httplib::DataSink &sink) {
            const size_t n = std::min<size_t>(length, 64 * 1024);
            std::string buf(n, '0');
            for (size_t i = 0; i < n; ++i) {
                const size_t pos = offset + i;
                // Random digits in groups: a JSON list that never ends and hardly compresses.
                buf[i] = pos == 0             ? '['
                         : (pos - 1) % 7 == 6 ? ','
                                              : static_cast<char>('0' + splitmix64(pos) % 10);
            }
            return sink.write(buf.data(), buf.size());
        };
        // Not a compressible type by default: the server would compress a chunked body on the fly.
        const std::string type = fault.contentType.empty() ? "application/octet-stream" : fault.contentType;
        res.status = 200;
        // Without a length, the body goes out chunked and `sent` counts up to `size` before ending
        // the stream; each call sends at most 64 KiB.
        if (fault.noLength) {
            auto sent = std::make_shared<size_t>(0);
            const size_t total = fault.size;
            res.set_chunked_content_provider(type, [provider, sent, total](size_t, httplib::DataSink &sink) {
                if (*sent >= total) {
                    sink.done();
                    return true;
                }
                const size_t n = std::min<size_t>(total - *sent, 64 * 1024);
                const bool ok = provider(*sent, n, sink);
                *sent += n;
                return ok;
            });
        } else {
            res.set_content_provider(fault.size, type, provider);
        }
        return true;
    }
    // A "reply" answers with the rule's own status and body, then takes the same shaping as a
    // passthrough.
    res.status = fault.status;
    res.body = fault.body;
    shape(fault, res, fault.contentType.empty() ? "text/plain; charset=utf-8" : fault.contentType);
    return true;
}

// latin1 transcodes the body and relabels it, "none" strips the charset, and "utf-8" only
// relabels; any other value keeps the type as it is.
void Faults::shape(const Fault &fault, httplib::Response &res, std::string type) {
    std::string body = std::move(res.body);
    if (fault.charset == "latin1") {
        body = toLatin1(body);
        type = withoutCharset(type) + "; charset=iso-8859-1";
    } else if (fault.charset == "none") {
        type = withoutCharset(type);
    } else if (fault.charset == "utf-8") {
        type = withoutCharset(type) + "; charset=utf-8";
    }
    if (type.empty())
        type = "text/plain";
    // The old header is removed so that setting the content leaves a single Content-Type.
    res.headers.erase("Content-Type");
    // A streamed answer with a known length keeps its own provider.
    if (res.content_provider_ && res.content_length_ > 0) {
        shapeStreamed(fault, res, type);
        return;
    }
    if (fault.chunks <= 1 && !fault.noLength) {
        res.set_content(body, type);
        return;
    }
    // The body is cut into pieces of rounded-up size: 10 bytes in 3 chunks gives pieces of 4, 4
    // and 2, with a 50 ms pause before each piece but the first.
    const size_t pieces = std::max(1, fault.chunks);
    const size_t pieceSize = std::max<size_t>(1, (body.size() + pieces - 1) / pieces);
    auto shared = std::make_shared<std::string>(std::move(body));
    // The providers run while the response is written, after this call has returned; they read the
    // flag through this pointer.
    const std::atomic<bool> *stopping = &_stopping;
    auto pause = [stopping](size_t offset) {
        if (offset > 0 && !*stopping)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    if (fault.noLength) {
        auto sent = std::make_shared<size_t>(0);
        res.set_chunked_content_provider(type,
                                         [shared, sent, pieceSize, pause](size_t, httplib::DataSink &sink) {
                                             if (*sent >= shared->size()) {
                                                 sink.done();
                                                 return true;
                                             }
                                             pause(*sent);
                                             const size_t n = std::min(pieceSize, shared->size() - *sent);
                                             const bool ok = sink.write(shared->data() + *sent, n);
                                             *sent += n;
                                             return ok;
                                         });
        return;
    }
    // Each call writes at most one piece; the server calls again at the next offset until the
    // length is sent.
    res.set_content_provider(
        shared->size(), type,
        [shared, pieceSize, pause](size_t offset, size_t length, httplib::DataSink &sink) {
            pause(offset);
            const size_t n = std::min(pieceSize, length);
            return sink.write(shared->data() + offset, n);
        });
}

void Faults::corrupt(httplib::Response &res) {
    // Every byte inverted: the same length and status, other bytes (a download that must fail
    // its content check). Applies to a held body and to a streamed one alike.
    for (char &c : res.body)
        c = static_cast<char>(~c);
    // The held body is already inverted; a streamed body is wrapped instead, so each piece is
    // inverted as it goes out.
    if (!res.content_provider_)
        return;
    auto inner = std::make_shared<httplib::ContentProvider>(std::move(res.content_provider_));
    res.content_provider_ = [inner](size_t offset, size_t length, httplib::DataSink &sink) {
        // The wrapping sink copies each piece because the incoming bytes are const. It forwards
        // is_writable and done to the real sink.
        httplib::DataSink flipping;
        flipping.write = [&sink](const char *data, size_t n) {
            std::string buf(data, n);
            for (char &c : buf)
                c = static_cast<char>(~c);
            return sink.write(buf.data(), buf.size());
        };
        flipping.is_writable = [&sink] { return sink.is_writable(); };
        flipping.done = [&sink] { sink.done(); };
        return (*inner)(offset, length, flipping);
    };
}

void Faults::shapeStreamed(const Fault &fault, httplib::Response &res, const std::string &type) {
    // A streamed answer (stored content) has no body to cut: its own provider stays the source,
    // called for at most one piece at a time. Its bytes are binary, so a charset only renames.
    if (fault.chunks <= 1 && !fault.noLength) {
        res.set_header("Content-Type", type);
        return;
    }
    // The releaser moves to the new provider, so the inner provider's resources are freed once,
    // when the new one is done.
    auto inner = std::make_shared<httplib::ContentProvider>(std::move(res.content_provider_));
    auto releaser = std::move(res.content_provider_resource_releaser_);
    res.content_provider_resource_releaser_ = nullptr;
    const size_t total = res.content_length_;
    const size_t pieces = std::max(1, fault.chunks);
    const size_t pieceSize = std::max<size_t>(1, (total + pieces - 1) / pieces);
    const std::atomic<bool> *stopping = &_stopping;
    auto pause = [stopping] {
        if (!*stopping)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    if (fault.noLength) {
        auto sent = std::make_shared<size_t>(0);
        res.set_chunked_content_provider(
            type,
            [inner, sent, total, pieceSize, pause](size_t, httplib::DataSink &sink) {
                if (*sent >= total) {
                    sink.done();
                    return true;
                }
                // The stream pauses at each piece boundary except offset 0.
                if (*sent > 0 && *sent % pieceSize == 0)
                    pause();
                // Asks only up to the next boundary: with pieces of 4 and 6 bytes sent, it asks
                // for 2.
                const size_t want = std::min(total - *sent, pieceSize - *sent % pieceSize);
                size_t written = 0;
                // Counts what the inner provider really wrote, since it may write less than asked.
                // Its done is swallowed so that only the outer provider ends the stream, once
                // `total` is reached.
                httplib::DataSink counting;
                counting.write = [&sink, &written](const char *data, size_t n) {
                    written += n;
                    return sink.write(data, n);
                };
                counting.is_writable = [&sink] { return sink.is_writable(); };
                counting.done = [] {};
                const bool ok = (*inner)(*sent, want, counting);
                *sent += written;
                // A call that writes nothing ends the stream instead of being called again
                // forever.
                return ok && written > 0;
            },
            std::move(releaser));
        return;
    }
    // Pauses before every call that starts a piece, except the very first call.
    auto started = std::make_shared<bool>(false);
    res.set_content_provider(
        total, type,
        [inner, started, pieceSize, pause](size_t offset, size_t length, httplib::DataSink &sink) {
            if (*started && offset % pieceSize == 0)
                pause();
            *started = true;
            // The length is clipped to the rest of the current piece, so each call stays inside
            // one piece.
            return (*inner)(offset, std::min(length, pieceSize - offset % pieceSize), sink);
        },
        std::move(releaser));
}

} // namespace devnet
