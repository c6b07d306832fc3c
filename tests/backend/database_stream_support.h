#pragma once
// What the database-level stream tests share: a database thread the test
// pumps, a token verifier that knows one token, a sink that records frames.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "backend/database/StreamSink.h"
#include "backend/http/HttpMessage.h"

namespace backend::database::streamtest {

// The database thread of the test: functions posted by the committer run
// when the test pumps.
class Loop {
public:
    void Post(std::function<void()> fn) {
        std::lock_guard lock(_mutex);
        _queue.push_back(std::move(fn));
        _wake.notify_one();
    }
    // Runs posted functions until pred holds (or two seconds pass).
    bool RunUntil(const std::function<bool()>& pred) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!pred()) {
            std::unique_lock lock(_mutex);
            if (!_wake.wait_until(lock, deadline, [&] { return !_queue.empty(); })) return pred();
            auto fn = std::move(_queue.front());
            _queue.pop_front();
            lock.unlock();
            fn();
        }
        return true;
    }

private:
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _queue;
};

struct FakeVerifier : IdTokenVerifier {
    std::optional<AuthClaims> Verify(const std::string& token) const override {
        if (token != "good") return std::nullopt;
        AuthClaims claims;
        claims.uid = "u1";
        claims.expiresAtSeconds = 1000;
        return claims;
    }
};

struct RecordingSink : StreamSink {
    std::vector<std::string> frames;
    std::vector<std::shared_ptr<const std::string>> sent; // the very frames, as a writer would hold them
    bool closed = false;
    void Send(std::shared_ptr<const std::string> frame) override {
        frames.push_back(*frame);
        sent.push_back(std::move(frame));
    }
    void Close() override { closed = true; }
};

} // namespace backend::database::streamtest
