// The failure of a command that the user can act on.
#pragma once

#include <stdexcept>

namespace qm_cli {

// main prints its text as the one line "quellomark: error: <text>" and exits with status 1.
class CommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A command line that asks for something that cannot be: main exits with status 2.
class UsageError : public CommandError {
public:
    using CommandError::CommandError;
};

}  // namespace qm_cli
