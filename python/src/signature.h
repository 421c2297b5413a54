#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The parameters of the module's public functions, bound from a call as Python binds them, and
// their arguments read with the module's own one-line TypeErrors naming the argument: pybind11's
// own, for a call that does not fit, lists every argument given, arrays whole.
namespace isoberg::python {

// One parameter: its name and its default, or none for a required one.
struct ParameterSpec {
    std::string name;
    std::optional<pybind11::object> defaultValue;
};

class Signature;

// The arguments of one call, by their parameters' names.
class Arguments {
  public:
    Arguments(const Signature& signature, std::vector<pybind11::object> values)
        : signature_(&signature), values_(std::move(values)) {}
    /// The argument of a parameter of the signature (its default when not given).
    const pybind11::object& operator[](std::string_view name) const;
    /// Whether an argument is given and not None.
    bool given(std::string_view name) const { return !(*this)[name].is_none(); }
    /// Whether the signature has a parameter of that name.
    bool takes(std::string_view name) const;

  private:
    const Signature* signature_;
    std::vector<pybind11::object> values_;
};

class Signature {
  public:
    /// The function's name as a call names it ("fit", "Model.pressure"), whether it is a method
    /// (its first parameter self), the parameters that may come by position and the
    /// keyword-only ones.
    Signature(std::string function, bool method, std::vector<ParameterSpec> positional,
              std::vector<ParameterSpec> keywordOnly = {});

    /// The arguments of a call in the order of the parameters, each default in place of one
    /// not given. TypeError for too many positional arguments, an unknown keyword (with the
    /// nearest name), an argument given twice or a required one missing.
    Arguments bind(const pybind11::args& args, const pybind11::kwargs& kwargs) const;

    /// The place of a parameter among the arguments.
    std::size_t indexOf(std::string_view name) const;
    /// Whether it has a parameter of that name.
    bool takes(std::string_view name) const;

    /// The docstring: the signature as its first line, as pybind11 writes it ("fit(*, pressure,
    /// volume, sigma_pressure=None) -> FitResult"), then the text.
    std::string doc(std::string_view returns, std::string_view text) const;

    const std::string& function() const { return function_; }

  private:
    std::string function_;
    bool method_;
    std::vector<ParameterSpec> parameters_;
    std::size_t positionalCount_;
};

/// Defines a function of the module whose call the signature binds, its docstring the
/// signature's; body takes the Arguments.
template <typename Body>
void defineFunction(pybind11::module_& module, Signature signature, std::string_view returns,
                    std::string_view doc, Body body) {
    const std::string text = signature.doc(returns, doc);
    const std::string name = signature.function();
    pybind11::options options;
    options.disable_function_signatures();
    module.def(
        name.c_str(),
        [signature = std::move(signature), body](const pybind11::args& args,
                                                 const pybind11::kwargs& kwargs) {
            return body(signature.bind(args, kwargs));
        },
        pybind11::doc(text.c_str()));
}

/// defineFunction for a method of a class: body takes the object and the Arguments.
template <typename Class, typename Body>
void defineMethod(Class& cls, Signature signature, std::string_view returns, std::string_view doc,
                  Body body) {
    const std::string text = signature.doc(returns, doc);
    const std::string function = signature.function();
    const std::string name = function.substr(function.rfind('.') + 1);
    pybind11::options options;
    options.disable_function_signatures();
    cls.def(
        name.c_str(),
        [signature = std::move(signature),
         body](const typename Class::type& self, const pybind11::args& args,
               const pybind11::kwargs& kwargs) { return body(self, signature.bind(args, kwargs)); },
        pybind11::doc(text.c_str()));
}

/// A text argument; TypeError naming it for anything but a str.
std::string textArgument(std::string_view argument, const pybind11::handle& value);

/// A text argument or nothing for None.
std::optional<std::string> optionalTextArgument(std::string_view argument,
                                                const pybind11::handle& value);

/// True or False (NumPy's too); TypeError naming the argument for anything else.
bool flagArgument(std::string_view argument, const pybind11::handle& value);

/// A file's path as text, from a str or an os.PathLike; TypeError naming the argument for
/// anything else.
std::string pathArgument(std::string_view argument, const pybind11::handle& value);

/// A real number (an int or a float, NumPy's too, no bool); TypeError naming the argument for
/// anything else.
double numberArgument(std::string_view argument, const pybind11::handle& value);

/// A real number or nothing for None.
std::optional<double> optionalNumberArgument(std::string_view argument,
                                             const pybind11::handle& value);

} // namespace isoberg::python
