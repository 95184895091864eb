/*
 * Puts a peripheral back on a target configuration. It writes, reads the settings back
 * kReadBackAfter later, and writes again at the kRewriteAt times until the read-back matches, the
 * device goes away, or the restore is no longer wanted. Each exit passes through finish, which
 * stamps the kind, the elapsed time and the detail onto the same outcome.
 */
#include "application/settings_restorer.h"

#include <exception>

#include "application/manager_access.h"
#include "application/peripherals_manager.h"
#include "utils/errors.h"

namespace veltrim {

namespace {

using Kind = SettingsRestorer::Outcome::Kind;

}  // namespace

bool SettingsRestorer::sameSettings(const orrisk::Configuration& a, const orrisk::Configuration& b,
                                    const orrisk::ConfigurationOptions& options) {
    // Both sides are rectified against the same options and compared as JSON, so differences a
    // write would correct away do not count.
    return a.rectified(options)->toJson() == b.rectified(options)->toJson();
}

orrisk::Task<SettingsRestorer::Outcome> SettingsRestorer::restore(
    Environment environment, std::shared_ptr<orrisk::Peripheral> peripheral,
    std::shared_ptr<const orrisk::Configuration> target) {
    const auto start = environment.now();
    Outcome outcome;
    // Captures outcome by reference, so the writes counted and any held read-back are returned
    // too.
    const auto finish = [&](Kind kind, std::string detail = {}) {
        outcome.kind = kind;
        outcome.elapsed = environment.now() - start;
        outcome.detail = std::move(detail);
        return outcome;
    };
    const auto options = peripheral->requireConfigurationOptions();
    // Still ours to decide: nobody set other settings on the peripheral since.
    const auto stillOurs = [&] {
        return environment.wanted() && peripheral->hasConfiguration() &&
               sameSettings(*peripheral->requireConfiguration(), *target, *options);
    };

    std::string problem;
    // Four attempts: one at once, then at 1000, 3000 and 8000 ms after the start. For example, if
    // the first read-back ends at 600 ms, the second write waits 400 ms.
    for (std::size_t attempt = 0; attempt <= kRewriteAt.size(); ++attempt) {
        if (attempt > 0) {
            const auto wait = kRewriteAt[attempt - 1] - (environment.now() - start);
            if (wait.count() > 0) co_await orrisk::delay(*environment.scheduler, wait);
            // Before every rewrite the device must still hold the target and the restore must
            // still be wanted. Otherwise another choice has replaced it.
            if (!stillOurs()) co_return finish(Kind::superseded);
        }
        bool written = true;
        try {
            ++outcome.writes;
            co_await manager().update(peripheral, target,
                                      orrisk::PeripheralsManager::Source::profile);
        } catch (const std::exception& error) {
            written = false;
            problem = error.what();
        }
        // A refused write on a device that is no longer listed ends as gone. On a listed device
        // the loop moves on to the next attempt.
        if (!written && !environment.listed(*peripheral)) co_return finish(Kind::gone);
        if (written) {
            co_await orrisk::delay(*environment.scheduler, kReadBackAfter);
            if (!environment.wanted()) co_return finish(Kind::superseded);
            // What the device holds now; the repository keeps it, so the next write sends
            // exactly the parts that differ.
            std::shared_ptr<const orrisk::Configuration> readBack;
            try {
                readBack = manager()._chooseRepository(*peripheral)->readConfiguration(*peripheral);
            } catch (const std::exception& error) {
                problem = error.what();
            }
            // Only a read-back that exists and is not drawn can decide. A mismatch is kept in
            // held, and the next attempt follows.
            if (readBack != nullptr && !readBack->isDrawn()) {
                if (sameSettings(*readBack, *target, *options)) co_return finish(Kind::restored);
                problem = "the device kept other settings";
                outcome.held = readBack;
            } else {
                // An unreadable device that is still listed keeps its problem: the exception's
                // message, or the read-back note.
                if (!environment.listed(*peripheral)) co_return finish(Kind::gone);
                if (readBack != nullptr) problem = "its settings could not be read back";
            }
        }
    }
    // After the last attempt, detail carries the most recent problem recorded.
    co_return finish(Kind::notRestored, problem);
}

}  // namespace veltrim
