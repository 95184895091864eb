#pragma once

#include <memory>
#include <string>
#include <vector>

#include "domain/peripherals/configuration_options.h"
#include "domain/peripherals/headset/setting.h"

namespace orrisk {

// The values a headset reports, split into speaker and microphone settings.
class HeadsetConfigurationOptions : public ConfigurationOptions {
public:
    HeadsetConfigurationOptions(std::vector<std::shared_ptr<const Setting>> speaker,
                                std::vector<std::shared_ptr<const Setting>> mic);

    // {"settings": {any key: setting object}}; keys containing "mic" go to the microphone list
    // with every "mic_" removed.
    static std::shared_ptr<const HeadsetConfigurationOptions> fromJson(
        const nlohmann::ordered_json& json);
    // {"speaker": [settings], "mic": [settings]}; never read back.
    nlohmann::ordered_json toJson() const override;

    const std::vector<std::shared_ptr<const Setting>>& speaker() const { return _speaker; }
    const std::vector<std::shared_ptr<const Setting>>& mic() const { return _mic; }

    // The first speaker setting with `key`, else the first microphone setting with `key` less
    // every "mic_", else null.
    std::shared_ptr<const Setting> operator[](const std::string& key) const;

private:
    std::vector<std::shared_ptr<const Setting>> _speaker;
    std::vector<std::shared_ptr<const Setting>> _mic;
};

// `text` with every occurrence of "mic_" removed.
std::string withoutMicPrefix(const std::string& text);

}  // namespace orrisk
