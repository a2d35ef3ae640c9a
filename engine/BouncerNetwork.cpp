// Reading a bouncer network's attribute text.
#include "engine/BouncerNetwork.h"

#include "engine/MessageTags.h"

namespace morva {

void applyBouncerAttributes(BouncerNetwork& network, std::string_view attributes)
{
    while (!attributes.empty()) {
        const std::size_t semi = attributes.find(';');
        const std::string_view item = attributes.substr(0, semi);
        const std::size_t eq = item.find('=');
        const std::string_view key = item.substr(0, eq);
        if (!key.empty()) {
            std::string value = eq == std::string_view::npos ? std::string() : unescapeTagValue(item.substr(eq + 1));
            if (value.empty())
                network.attributes.erase(std::string(key));
            else
                network.attributes[std::string(key)] = std::move(value);
        }
        if (semi == std::string_view::npos)
            break;
        attributes.remove_prefix(semi + 1);
    }
    auto field = [&](const char* key) {
        const auto it = network.attributes.find(key);
        return it == network.attributes.end() ? std::string() : it->second;
    };
    network.name = field("name");
    network.host = field("host");
    network.state = field("state");
}

} // namespace morva
