// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ParallelRun.h"

#include "cli/CliPasswords.h"
#include "cli/CryptRun.h"
#include "cli/Terminal.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

void ClearProgress(void* progress)
{
    static_cast<RunProgress*>(progress)->Clear();
}

} // namespace

int RunCryptParallel(const Options& options, std::chrono::steady_clock::time_point started)
{
    const bool encrypting = options.command == "encrypt";
    std::vector<PlanItem> items = PlanRun(options, encrypting);

    // One password for the run, asked before the first file, since the workers cannot ask.
    std::optional<SecretText> password;
    if (std::any_of(items.begin(), items.end(), [](const PlanItem& item) { return item.work; }))
        password = ObtainPassword(options, encrypting);

    RunProgress progress;
    if (ProgressAllowed(options.progress, options.quiet)) {
        long long files = 0;
        long long bytes = 0;
        for (const PlanItem& item : items) {
            files += item.work ? 1 : 0;
            bytes += item.work ? item.size : 0;
        }
        progress.Start(files, bytes, true);
        SetBeforeLine(ClearProgress, &progress);
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::size_t next = 0;
    auto worker = [&] {
        CryptRun run(options);
        run.UsePassword(password);
        run.CountInto(progress.Active() ? &progress : nullptr, false);
        for (;;) {
            PlanItem* item = nullptr;
            {
                std::lock_guard<std::mutex> lock(mutex);
                while (next < items.size() && !items[next].work)
                    ++next;
                if (next == items.size() || StopFlag().load()) return;
                item = &items[next++];
                item->started = true;
            }
            CaptureLinesInto(&item->messages);
            item->outcome = encrypting ? run.Encrypt(item->path) : run.Decrypt(item->path);
            CaptureLinesInto(nullptr);
            {
                std::lock_guard<std::mutex> lock(mutex);
                item->finished = true;
            }
            changed.notify_all();
        }
    };
    std::vector<std::thread> workers;
    for (int i = 0; i < options.jobs; ++i)
        workers.emplace_back(worker);

    // Everything is told in the order of a serial run, each file's messages once it is over; the
    // progress line is drawn here, the one thread that writes to the terminal meanwhile.
    Tally tally;
    for (PlanItem& item : items) {
        if (!item.work) {
            if (!item.note.empty()) Complain(item.note);
            if (item.count == PlanItem::Count::Skipped) ++tally.skipped;
            if (item.count == PlanItem::Count::Failed) ++tally.failed;
            if (item.count == PlanItem::Count::Unreadable) ++tally.unreadable;
            continue;
        }
        std::unique_lock<std::mutex> lock(mutex);
        // Polled as well: Ctrl-C sets the stop flag without waking anyone.
        while (!item.finished && !(!item.started && (StopFlag().load() || next == items.size()))) {
            changed.wait_for(lock, std::chrono::milliseconds(100));
            lock.unlock();
            progress.Draw();
            lock.lock();
        }
        if (!item.finished) {
            lock.unlock();
            Complain("stopped; " + item.path + " and what follows it were not processed");
            break;
        }
        lock.unlock();
        PutRaw(item.messages);
        Count(tally, item.outcome, item.size);
        progress.Draw();
    }
    for (std::thread& thread : workers)
        thread.join();
    progress.Finish();
    SetBeforeLine(nullptr, nullptr);

    if (options.recursive) {
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
        PrintSummary(tally, encrypting, elapsed.count(), options.quiet);
    }
    return tally.failed > 0 || tally.unreadable > 0 || StopFlag().load() ? kExitFailed : kExitOk;
}
