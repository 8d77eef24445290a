// halvo-devnet: the local Halvo network on loopback.
//
//   halvo-devnet [--port N] [--data DIR] [--seed S] [--max-upload-mb N]
//   halvo-devnet --port N --emit-assets DIR
//   halvo-devnet --port N --issue-code
#include "Devnet.h"

#include <csignal>
#include <iostream>
#include <pthread.h>

namespace {

// Prints why and the usage text to stderr and returns 2, which main passes on as its exit status.
int usage(const std::string &why) {
    std::cerr << "halvo-devnet: " << why << "\n"
              << "usage: halvo-devnet [--port N] [--data DIR] [--seed S] [--max-upload-mb N]\n"
              << "       halvo-devnet --port N --emit-assets DIR\n"
              << "       halvo-devnet --port N --issue-code\n";
    return 2;
}

// Accepts only a whole number in [lo, hi]: for "80x" stoll stops with used = 2 against size 3, so
// it fails; no digits or overflow make stoll throw, which also gives false.
bool toNumber(const std::string &text, long long lo, long long hi, long long &out) {
    try {
        size_t used = 0;
        out = std::stoll(text, &used);
        return used == text.size() && out >= lo && out <= hi;
    } catch (...) {
        return false;
    }
}

// Asks a devnet already running on port for a new identity code and prints it with its account;
// returns 1 when none answers or the reply is not a success.
int issueCode(int port) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    auto res = client.Post("/control/codes", "{}", "application/json");
    if (!res) {
        std::cerr << "halvo-devnet: no devnet answers on 127.0.0.1:" << port << "\n";
        return 1;
    }
    // Parsing without exceptions turns a non-JSON body into a non-object, which lands in the error
    // branch; success needs the reply's code to equal 0.
    const auto reply = devnet::json::parse(res->body, nullptr, false);
    if (!reply.is_object() || reply.value("code", -1) != 0) {
        std::cerr << "halvo-devnet: unexpected answer: " << res->body << "\n";
        return 1;
    }
    std::cout << reply["data"].value("code", "") << "  (" << reply["data"].value("user_id", "") << ")"
              << std::endl;
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    long long port = 7780, seed = 1, maxUploadMb = 64;
    std::string data, emit;
    bool wantCode = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument into out and advances i past it, so the loop does not read it as
        // an option; false when the option is last.
        auto value = [&](std::string &out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--port") {
            if (!value(v) || !toNumber(v, 0, 65535, port))
                return usage("--port needs a number from 0 to 65535");
        } else if (arg == "--seed") {
            if (!value(v) || !toNumber(v, 0, std::numeric_limits<long long>::max(), seed))
                return usage("--seed needs a whole number");
        } else if (arg == "--max-upload-mb") {
            if (!value(v) || !toNumber(v, 1, 1024 * 1024, maxUploadMb))
                return usage("--max-upload-mb needs a whole number of megabytes");
        } else if (arg == "--data") {
            if (!value(data) || data.empty())
                return usage("--data needs a folder");
        } else if (arg == "--emit-assets") {
            if (!value(emit) || emit.empty())
                return usage("--emit-assets needs a folder");
        } else if (arg == "--issue-code") {
            wantCode = true;
        } else if (arg == "--help" || arg == "-h") {
            usage("the local Halvo network");
            return 0;
        } else {
            return usage("unknown argument " + arg);
        }
    }

    // --emit-assets wins over --issue-code, and neither starts a server; both address a devnet
    // serving on port, which --emit-assets refuses to take as 0.
    if (!emit.empty()) {
        if (port == 0)
            return usage("--emit-assets needs the port the devnet serves on");
        std::string error;
        if (!devnet::emitAssets(static_cast<int>(port), emit, error)) {
            std::cerr << "halvo-devnet: " << error << "\n";
            return 1;
        }
        return 0;
    }
    if (wantCode)
        return issueCode(static_cast<int>(port));

    if (!data.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(data, ec);
        if (ec) {
            std::cerr << "halvo-devnet: cannot create " << data << ": " << ec.message() << "\n";
            return 1;
        }
    }

    // SIGINT/SIGTERM end the server cleanly (state saved); a watcher thread waits for them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Threads created after this point inherit the mask, so SIGINT and SIGTERM are picked up only
    // by the watcher's sigwait.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Writing to a closed connection then fails with an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    devnet::Devnet net(static_cast<uint64_t>(seed), data);
    net.setMaxUpload(static_cast<uint64_t>(maxUploadMb) * 1024 * 1024);
    const int bound = net.bind(static_cast<int>(port));
    if (bound <= 0) {
        std::cerr << "halvo-devnet: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    // Prints the port bind returned, which can differ from the one asked for.
    std::cout << "listening on 127.0.0.1:" << bound << std::endl;

    std::thread watcher([&net, signals] {
        int sig = 0;
        sigwait(&signals, &sig);
        net.stop();
    });
    net.serve();
    if (!net.stopping) {
        net.stop();
    }
    // serve can return without a signal; SIGTERM, being blocked, is taken by sigwait, which wakes
    // the watcher so join does not wait forever.
    pthread_kill(watcher.native_handle(), SIGTERM);
    watcher.join();
    return 0;
}
