#pragma once
// Reading and writing small zip archives in tests, through libzip: enough to take a
// generated media.zip apart, damage one member and pack it again.
#include <map>
#include <string>

namespace testsupport {

using ZipMembers = std::map<std::string, std::string>; // name -> bytes

// Every member of the archive; empty (with a message on stderr) when it cannot be read.
ZipMembers readZip(const std::string& path);
// Writes the members as a new deflated archive; false (with a message) on failure.
bool writeZip(const std::string& path, const ZipMembers& members);

} // namespace testsupport
