/*
 * Builds the command's texts about itself by walking the CLI11 description at run time, so option
 * names are not listed a second time here. visibleCommands and optionNames supply the lists that
 * the rest share. manPage wraps the help texts in roff, with each line escaped on the way, and
 * bashCompletion writes a shell script that offers words according to the command already typed.
 * nearestName stands apart: it ranks candidates by edit distance.
 */
#include "cli/text/help_text.h"

#include <algorithm>

namespace qm_cli {

namespace {

// Levenshtein distance with a single row kept: before pass i, row[j] is the cost of turning the
// first i - 1 characters of a into the first j of b. "jsn" against "json" gives 1. Bytes are
// compared, so case matters and a multi-byte character can count more than once.
std::size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // Holds the previous row's value at j - 1, which row[j - 1] has lost by the time it is
        // needed.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            // In order: drop a character of a, add one of b, or replace one, which is free when
            // both are equal.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// roff takes a line that starts with "." or "'" as a request, and "\" as an escape.
std::string roffLine(const std::string& line) {
    std::string out;
    // "\&" prints nothing but takes the first place in the line, so the "." or "'" after it is
    // plain text.
    if (!line.empty() && (line[0] == '.' || line[0] == '\'')) out += "\\&";
    for (const char c : line) {
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            // roff may set a bare "-" as a hyphen; "\-" keeps the minus sign that option names are
            // typed with.
            out += "\\-";
        } else {
            out += c;
        }
    }
    return out;
}

// Between .nf and .fi roff keeps line breaks as they are, which the columns of the help text need.
// A final newline adds no empty line: "a\nb" and "a\nb\n" give the same block.
std::string roffBlock(const std::string& text) {
    std::string out = ".nf\n";
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        out += roffLine(text.substr(start, end - start)) + "\n";
        start = end + 1;
    }
    return out + ".fi\n";
}

// Changes ASCII letters only, whatever the locale.
std::string upper(std::string text) {
    for (char& c : text)
        c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return text;
}

// The words after which a path is expected: an option whose value names a FILE or DIR.
std::vector<std::string> pathOptions(const CLI::App& command, const char* kind) {
    std::vector<std::string> names;
    for (const CLI::Option* option : command.get_options()) {
        // The type name must equal kind exactly. Only long names are collected below, so a short
        // name gets no path rule of its own in the completion script.
        if (option->get_type_name() != kind) continue;
        for (const std::string& name : option->get_lnames())
            names.push_back("--" + name);
    }
    return names;
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

std::string withoutBuiltPath(std::string text, const std::string& builtPath) {
    // An empty path would be found at every position, and the loop would never end.
    if (builtPath.empty()) return text;
    for (std::size_t at = text.find(builtPath); at != std::string::npos; at = text.find(builtPath, at))
        text.replace(at, builtPath.size(), "(see FILES)");
    return text;
}

}  // namespace

// Ties go to the earlier candidate, since only a smaller distance replaces the best. Without
// candidates the distance stays npos, which is over the limit, so the result is empty.
std::string nearestName(const std::string& word, const std::vector<std::string>& candidates) {
    std::string best;
    std::size_t bestDistance = std::string::npos;
    for (const std::string& candidate : candidates) {
        const std::size_t d = editDistance(word, candidate);
        if (d < bestDistance) {
            bestDistance = d;
            best = candidate;
        }
    }
    // A third of the word may be wrong, and at least two characters.
    const std::size_t allowed = std::max<std::size_t>(2, word.size() / 3);
    // The limit follows the typed word's length: 4 characters allow 2 edits, 12 allow 4.
    return bestDistance <= allowed ? best : std::string();
}

// Positional arguments have neither long nor short names and so add nothing.
std::vector<std::string> optionNames(const CLI::App& command) {
    std::vector<std::string> names;
    for (const CLI::Option* option : command.get_options()) {
        for (const std::string& name : option->get_lnames())
            names.push_back("--" + name);
        for (const std::string& name : option->get_snames())
            names.push_back("-" + name);
    }
    return names;
}

std::vector<const CLI::App*> visibleCommands(const CLI::App& app) {
    std::vector<const CLI::App*> commands;
    // The filter that accepts everything matters: without one, CLI11 returns just the subcommands
    // chosen on the command line.
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
        // CLI11 hides a command from the help by giving it an empty group; the man page and the
        // completion script leave it out the same way.
        if (!command->get_group().empty()) commands.push_back(command);
    }
    return commands;
}

std::string topHelp(const CLI::App& app) {
    // App::help() would show the chosen command's help instead.
    return app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal);
}

// Passing the program's name puts it before the command's in the usage line.
std::string commandHelp(const CLI::App& app, const CLI::App& command) { return command.help(app.get_name()); }

std::string manPage(CLI::App& app, const std::string& version, const std::string& builtPluginPath) {
    const std::string name = app.get_name();
    std::string page = ".TH " + upper(name) + " 1 \"\" \"" + name + " " + version + "\" \"User Commands\"\n";
    page += ".SH NAME\n" + name + " \\- " + roffLine(app.get_description()) + "\n";
    page += ".SH SYNOPSIS\n";
    for (const CLI::App* command : visibleCommands(app))
        page += ".B " + name + " " + command->get_name() + "\n[\\fIOPTIONS\\fR]\n.br\n";
    // The path is replaced before the escaping: roffLine turns "-" into "\-", after which a path
    // with a hyphen would no longer be found.
    page += ".SH DESCRIPTION\n" + roffBlock(withoutBuiltPath(topHelp(app), builtPluginPath));
    page += ".SH COMMANDS\n";
    for (const CLI::App* command : visibleCommands(app)) {
        page += ".SS " + command->get_name() + "\n";
        page += roffBlock(withoutBuiltPath(commandHelp(app, *command), builtPluginPath));
    }
    page +=
        ".SH EXIT STATUS\n0 on success; 1 when a command fails, and for \\fBcheck\\fR when it finds "
        "something; 2 for a command line that cannot be parsed.\n";
    page +=
        ".SH FILES\nThe plug-in file quellomark.so is looked for in ../lib/quellomark/ and ../plugin/ "
        "beside the command, then beside it.\n";
    page +=
        ".SH SEE ALSO\nThe guides in the documentation folder: rigging.md, cli.md, run-json.md, "
        "check-json.md, scene-format.md.\n";
    return page;
}

// The script takes the first word before the cursor that does not start with "-" as the command.
// Until there is one it offers the commands and the program's own options; afterwards a case
// branch for each visible command decides.
std::string bashCompletion(CLI::App& app) {
    const std::string name = app.get_name();
    std::vector<std::string> commands;
    for (const CLI::App* command : visibleCommands(app))
        commands.push_back(command->get_name());
    std::string script =
        "# bash completion for " + name + ", made by `" + name + " help --completion bash` from its own help\n";
    script += "_" + name + "() {\n";
    script += "    local cur prev command i\n";
    script += "    cur=\"${COMP_WORDS[COMP_CWORD]}\"\n";
    script += "    prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n";
    script += "    command=\"\"\n";
    script += "    for ((i = 1; i < COMP_CWORD; i++)); do\n";
    script += "        case \"${COMP_WORDS[i]}\" in -*) ;; *) command=\"${COMP_WORDS[i]}\"; break ;; esac\n";
    script += "    done\n";
    script += "    if [[ -z \"$command\" ]]; then\n";
    script +=
        "        COMPREPLY=($(compgen -W \"" + joined(commands) + " " + joined(optionNames(app)) + "\" -- \"$cur\"))\n";
    script += "        return\n";
    script += "    fi\n";
    script += "    case \"$command\" in\n";
    for (const CLI::App* command : visibleCommands(app)) {
        std::vector<std::string> files = pathOptions(*command, "FILE");
        for (const std::string& path : pathOptions(*command, "PATH"))
            files.push_back(path);
        const std::vector<std::string> folders = pathOptions(*command, "DIR");
        script += "    " + command->get_name() + ")\n";
        // help takes a command's name as its argument, so its branch offers those names and
        // returns, without the option and file rules below.
        if (command->get_name() == "help") {
            script += "        COMPREPLY=($(compgen -W \"" + joined(commands) + "\" -- \"$cur\"))\n        return ;;\n";
            continue;
        }
        if (!folders.empty())
            script += "        case \"$prev\" in " + joined(folders) +
                      ") COMPREPLY=($(compgen -d -- \"$cur\")); return ;; esac\n";
        // The names become one case pattern, "--a|--b" for two options. Without such options the
        // line is left out, as a case without a pattern is a syntax error in bash.
        if (!files.empty()) {
            std::string alternatives;
            for (const std::string& f : files)
                alternatives += (alternatives.empty() ? "" : "|") + f;
            script += "        case \"$prev\" in " + alternatives +
                      ") COMPREPLY=($(compgen -f -- \"$cur\")); return ;; esac\n";
        }
        script += "        if [[ \"$cur\" == -* ]]; then\n";
        script += "            COMPREPLY=($(compgen -W \"" + joined(optionNames(*command)) + "\" -- \"$cur\"))\n";
        script += "        else\n";
        // A word that does not start with "-" is completed as a file name.
        script += "            COMPREPLY=($(compgen -f -- \"$cur\"))\n";
        script += "        fi\n";
        script += "        ;;\n";
    }
    script += "    esac\n";
    script += "}\n";
    // With "-o filenames" bash treats the results as file names: it adds a slash to folders and
    // quotes special characters.
    script += "complete -o filenames -F _" + name + " " + name + "\n";
    return script;
}

}  // namespace qm_cli
