#pragma once
// Computers the chooser offers: the hosts the resolver's host database knows and the hosts an
// announcement service (mDNS/DNS-SD browsing) reports on the local network.
#include <string>
#include <vector>

namespace testools {

// Names of the host database (/etc/hosts and the like), without localhost entries.
std::vector<std::string> ResolverHostNames();
// Host names from the parsable output of a service browser ("=;if;proto;name;type;domain;
// host;address;port;txt" lines); each name once, in the order met.
std::vector<std::string> AnnouncedHostNames(const std::string& browserOutput);
// `names` with duplicates removed (case-insensitively), sorted case-insensitively.
std::vector<std::string> MergedComputerNames(std::vector<std::string> names);

}  // namespace testools
