#include "signature.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace py = pybind11;

namespace isoberg::python {

namespace {

// A value as a one-line message shows it: its repr when that is short, else its type, so that
// an array is never printed whole.
std::string described(const py::handle& value) {
    constexpr std::size_t longest = 40;
    auto text = py::repr(value).cast<std::string>();
    if (text.size() <= longest && text.find('\n') == std::string::npos) {
        return text;
    }
    const py::handle type = py::type::handle_of(value);
    return "a " + type.attr("__module__").cast<std::string>() + "." +
           type.attr("__qualname__").cast<std::string>();
}

// The edit distance of two names, for the name a mistyped keyword meant.
std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string quoted(std::string_view name) {
    return "'" + std::string(name) + "'";
}

} // namespace

Signature::Signature(std::string function, bool method, std::vector<ParameterSpec> positional,
                     std::vector<ParameterSpec> keywordOnly)
    : function_(std::move(function)), method_(method), parameters_(std::move(positional)),
      positionalCount_(parameters_.size()) {
    parameters_.insert(parameters_.end(), std::make_move_iterator(keywordOnly.begin()),
                       std::make_move_iterator(keywordOnly.end()));
}

const py::object& Arguments::operator[](std::string_view name) const {
    return values_[signature_->indexOf(name)];
}

bool Arguments::takes(std::string_view name) const {
    return signature_->takes(name);
}

bool Signature::takes(std::string_view name) const {
    return std::any_of(parameters_.begin(), parameters_.end(),
                       [&](const ParameterSpec& parameter) { return parameter.name == name; });
}

std::size_t Signature::indexOf(std::string_view name) const {
    for (std::size_t i = 0; i < parameters_.size(); ++i) {
        if (parameters_[i].name == name) {
            return i;
        }
    }
    throw std::logic_error(function_ + "() has no parameter " + std::string(name));
}

Arguments Signature::bind(const py::args& args, const py::kwargs& kwargs) const {
    if (args.size() > positionalCount_) {
        std::string names;
        for (std::size_t i = 0; i < positionalCount_; ++i) {
            names += (i == 0 ? "" : ", ") + parameters_[i].name;
        }
        throw py::type_error(function_ + "() takes " +
                             (positionalCount_ == 0
                                  ? std::string("no positional arguments")
                                  : "at most " + std::to_string(positionalCount_) +
                                        " positional argument" +
                                        (positionalCount_ == 1 ? "" : "s") + " (" + names + ")") +
                             " but " + std::to_string(args.size()) +
                             (args.size() == 1 ? " was" : " were") + " given");
    }
    std::vector<py::object> values(parameters_.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        values[i] = py::reinterpret_borrow<py::object>(args[i]);
    }
    for (const auto& [key, value] : kwargs) {
        const auto name = py::str(key).cast<std::string>();
        const auto found = std::find_if(parameters_.begin(), parameters_.end(),
                                        [&](const ParameterSpec& p) { return p.name == name; });
        if (found == parameters_.end()) {
            std::string nearest;
            std::size_t distance = 3;
            for (const ParameterSpec& parameter : parameters_) {
                if (const std::size_t d = editDistance(name, parameter.name); d < distance) {
                    distance = d;
                    nearest = parameter.name;
                }
            }
            throw py::type_error(
                function_ + "() got an unexpected keyword argument " + quoted(name) +
                (nearest.empty() ? std::string() : " (did you mean " + quoted(nearest) + "?)"));
        }
        auto& slot = values[static_cast<std::size_t>(found - parameters_.begin())];
        if (slot) {
            throw py::type_error(function_ + "() got multiple values for argument " + quoted(name));
        }
        slot = py::reinterpret_borrow<py::object>(value);
    }
    for (std::size_t i = 0; i < parameters_.size(); ++i) {
        if (values[i]) {
            continue;
        }
        if (!parameters_[i].defaultValue) {
            throw py::type_error(function_ + "() missing the required argument " +
                                 quoted(parameters_[i].name));
        }
        values[i] = *parameters_[i].defaultValue;
    }
    return {*this, std::move(values)};
}

std::string Signature::doc(std::string_view returns, std::string_view text) const {
    const std::size_t dot = function_.rfind('.');
    std::string line = (dot == std::string::npos ? function_ : function_.substr(dot + 1)) + "(" +
                       (method_ ? "self" : "");
    for (std::size_t i = 0; i < parameters_.size(); ++i) {
        if (i > 0 || method_) {
            line += ", ";
        }
        if (i == positionalCount_) {
            line += "*, ";
        }
        line += parameters_[i].name;
        if (parameters_[i].defaultValue) {
            line += "=" + py::repr(*parameters_[i].defaultValue).cast<std::string>();
        }
    }
    return line + ") -> " + std::string(returns) + "\n\n" + std::string(text);
}

std::string textArgument(std::string_view argument, const py::handle& value) {
    if (!py::isinstance<py::str>(value)) {
        throw py::type_error(std::string(argument) + ": expected text (a str), not " +
                             described(value));
    }
    return value.cast<std::string>();
}

std::optional<std::string> optionalTextArgument(std::string_view argument,
                                                const py::handle& value) {
    if (value.is_none()) {
        return std::nullopt;
    }
    return textArgument(argument, value);
}

std::string pathArgument(std::string_view argument, const py::handle& value) {
    if (!py::isinstance<py::str>(value) &&
        !py::isinstance(value, py::module_::import("os").attr("PathLike"))) {
        throw py::type_error(std::string(argument) +
                             ": expected a path (a str or an "
                             "os.PathLike), not " +
                             described(value));
    }
    const py::object path = py::module_::import("os").attr("fspath")(value);
    if (!py::isinstance<py::str>(path)) {
        throw py::type_error(std::string(argument) + ": expected a path as text, not bytes");
    }
    return path.cast<std::string>();
}

bool flagArgument(std::string_view argument, const py::handle& value) {
    if (py::isinstance<py::bool_>(value) ||
        py::isinstance(value, py::module_::import("numpy").attr("bool_"))) {
        return py::cast<bool>(value);
    }
    throw py::type_error(std::string(argument) + ": expected True or False, not " +
                         described(value));
}

double numberArgument(std::string_view argument, const py::handle& value) {
    const py::module_ numpy = py::module_::import("numpy");
    const bool number = !py::isinstance<py::bool_>(value) &&
                        !py::isinstance(value, numpy.attr("bool_")) &&
                        (PyFloat_Check(value.ptr()) != 0 || PyLong_Check(value.ptr()) != 0 ||
                         py::isinstance(value, numpy.attr("integer")) ||
                         py::isinstance(value, numpy.attr("floating")));
    if (!number) {
        throw py::type_error(std::string(argument) + ": expected a number, not " +
                             described(value));
    }
    const double x = PyFloat_AsDouble(value.ptr());
    if (x == -1.0 && PyErr_Occurred() != nullptr) {
        // An int beyond a double's range.
        PyErr_Clear();
        throw py::value_error(std::string(argument) + ": " + described(value) +
                              " is out of the range of 64-bit numbers");
    }
    return x;
}

std::optional<double> optionalNumberArgument(std::string_view argument, const py::handle& value) {
    if (value.is_none()) {
        return std::nullopt;
    }
    return numberArgument(argument, value);
}

} // namespace isoberg::python
