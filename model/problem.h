#pragma once

#include <string>
#include <utility>
#include <variant>

// The one error style of the libraries: a function gives its result or a Problem, and each
// front end turns a Problem into its own form (an exit status and a line, a marked cell, a
// ValueError).
namespace isoberg {

// What is wrong: `what` names the thing (a parameter's key "K0", a column "sigV", a file's
// field), `text` says what is wrong with it in a phrase that reads after the name.
struct Problem {
    std::string what;
    std::string text;

    /// "what: text", or the text alone when nothing is named.
    std::string message() const { return what.empty() ? text : what + ": " + text; }
    bool operator==(const Problem&) const = default;
};

// A value or the Problem that prevented it.
template <class T> class Result {
  public:
    Result(T value) : content_(std::move(value)) {}           // NOLINT(google-explicit-constructor)
    Result(Problem problem) : content_(std::move(problem)) {} // NOLINT(google-explicit-constructor)

    bool ok() const { return content_.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return std::get<0>(content_); }
    T& value() & { return std::get<0>(content_); }
    T&& value() && { return std::get<0>(std::move(content_)); }
    const T& operator*() const& { return value(); }
    T& operator*() & { return value(); }
    const T* operator->() const { return &value(); }
    T* operator->() { return &value(); }
    const Problem& problem() const { return std::get<1>(content_); }

  private:
    std::variant<T, Problem> content_;
};

} // namespace isoberg
