#pragma once
// Two builders whose surroundings must not show in what they build: one with umask 022, UTC
// and C.UTF-8; one with umask 002 (Debian's for users with a group of their own), a time zone
// fourteen hours ahead of UTC and a French locale.
#include <string>
#include <vector>

namespace testsupport {

struct Builder {
    const char* umask;
    const char* timeZone;
    const char* locale;
};

inline constexpr Builder kBuilders[] = {
    {"022", "UTC", "C.UTF-8"},
    {"002", "Pacific/Kiritimati", "fr_CH.UTF-8"},
};

// Where a builder's locale comes from: the system's, or one compiled into a scratch folder.
class BuilderLocales {
public:
    // Compiles each builder's locale the system lacks into folder (localedef, a few seconds).
    explicit BuilderLocales(const std::string& folder);

    // Empty when every builder's locale and time zone can be had, else what is missing.
    const std::string& problem() const { return problem_; }

    // argv run by `sh` as that builder: its umask, TZ and LANG (LC_ALL and LANGUAGE unset),
    // plus the given VAR=value settings.
    std::vector<std::string> as(const Builder& builder, const std::vector<std::string>& argv,
                                const std::vector<std::string>& settings = {}) const;

private:
    std::string folder_;
    std::vector<std::string> own_; // the locales compiled into folder_
    std::string problem_;
};

} // namespace testsupport
