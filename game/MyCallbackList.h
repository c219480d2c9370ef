// Ordered lists of handlers for the game's callback fields: calling a list calls every handler in the
// order it was added. The answering variant returns the last handler's answer.
#pragma once

#include <functional>
#include <utility>
#include <vector>

template <class... Args> class MyCallbackList {
public:
    using Handler = std::function<void(Args...)>;

    void add(Handler h) { handlers_.push_back(std::move(h)); }
    MyCallbackList& operator+=(Handler h) {
        add(std::move(h));
        return *this;
    }
    void clear() { handlers_.clear(); }
    bool empty() const { return handlers_.empty(); }
    std::size_t size() const { return handlers_.size(); }

    /// Calls every handler in order. Handlers added during the call first hear the next one.
    void invoke(Args... args) const {
        auto copy = handlers_;
        for (auto& h : copy)
            h(args...);
    }
    void operator()(Args... args) const { invoke(args...); }

private:
    std::vector<Handler> handlers_;
};

/// A callback list whose handlers answer yes or no; the list's answer is that of the last handler,
/// and false for an empty list (callers test `empty()` first where an empty list must not be asked).
template <class... Args> class MyAnswerCallbackList {
public:
    using Handler = std::function<bool(Args...)>;

    void add(Handler h) { handlers_.push_back(std::move(h)); }
    MyAnswerCallbackList& operator+=(Handler h) {
        add(std::move(h));
        return *this;
    }
    void clear() { handlers_.clear(); }
    bool empty() const { return handlers_.empty(); }
    std::size_t size() const { return handlers_.size(); }

    bool invoke(Args... args) const {
        auto copy = handlers_;
        bool answer = false;
        for (auto& h : copy)
            answer = h(args...);
        return answer;
    }
    bool operator()(Args... args) const { return invoke(args...); }

private:
    std::vector<Handler> handlers_;
};
