#include "Builders.h"

#include "GameProcess.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

constexpr double kLocaleSeconds = 120.0;

// `env` set for that locale (LC_ALL and LANGUAGE unset, LOCPATH only for a locale of our
// own) and the given VAR=value settings, ready for the command's argv.
std::vector<std::string> envFor(const std::string& locale, const std::string& ownFolder,
                                const std::vector<std::string>& settings) {
    std::vector<std::string> env = {"env", "-u", "LC_ALL", "-u", "LANGUAGE", "-u", "LOCPATH", "LANG=" + locale};
    if (!ownFolder.empty())
        env.push_back("LOCPATH=" + ownFolder);
    env.insert(env.end(), settings.begin(), settings.end());
    return env;
}

// True when `locale` can set it up: it names what it cannot on its standard error.
bool localeWorks(const std::string& name, const std::string& ownFolder) {
    std::vector<std::string> argv = envFor(name, ownFolder, {});
    argv.push_back("locale");
    const CommandResult result = runCommand(argv, kLocaleSeconds, true);
    return result.ok() && result.output.find("Cannot set") == std::string::npos;
}

} // namespace

BuilderLocales::BuilderLocales(const std::string& folder) : folder_(folder) {
    for (const Builder& builder : kBuilders) {
        if (!fs::exists(fs::path("/usr/share/zoneinfo") / builder.timeZone))
            problem_ += std::string("no time zone ") + builder.timeZone + " (tzdata); ";
        const std::string name = builder.locale;
        if (localeWorks(name, ""))
            continue;
        // "fr_CH.UTF-8" from the locales package's sources: fr_CH in the UTF-8 character map.
        const CommandResult made = runCommand({"localedef", "-i", name.substr(0, name.find('.')), "-f",
                                               name.substr(name.find('.') + 1), folder_ + "/" + name},
                                              kLocaleSeconds, true);
        if (made.ok() && localeWorks(name, folder_))
            own_.push_back(name);
        else
            problem_ += "cannot make the locale " + name + " (locales): " + made.output + "; ";
    }
}

std::vector<std::string> BuilderLocales::as(const Builder& builder, const std::vector<std::string>& argv,
                                            const std::vector<std::string>& settings) const {
    bool own = false;
    for (const std::string& name : own_)
        own = own || name == builder.locale;
    std::vector<std::string> command = {"sh", "-c", std::string("umask ") + builder.umask + " && exec \"$@\"", "sh"};
    std::vector<std::string> settingsWithZone = {std::string("TZ=") + builder.timeZone};
    settingsWithZone.insert(settingsWithZone.end(), settings.begin(), settings.end());
    for (const std::string& part : envFor(builder.locale, own ? folder_ : "", settingsWithZone))
        command.push_back(part);
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

} // namespace testsupport
