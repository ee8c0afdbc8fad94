// The update swap, step by step; every message is shown with the caption "Обновление".
#include "app/update_swap.h"

#include "platform/clock.h"
#include "platform/code_signature.h"
#include "platform/exe_path.h"
#include "platform/process_list.h"
#include "platform/process_start.h"
#include "ui/messages.h"

#include <QCoreApplication>
#include <cstdio>
#include <unistd.h>

namespace orlamo::app {

namespace {

const QString kCaption = QStringLiteral("Обновление");
constexpr std::int64_t kWaitMs = 10000;

} // namespace

SwapOutcome RunUpdateSwap(const std::string& exeDir, const SwapOps& ops) {
    // The old program is this installation's "Orlamo.exe" run by this user; programs of other folders or users
    // are no reason to wait.
    const std::string running = "orlamo.exe";
    const std::string update = exeDir + platform::kUpdateFileName;
    const std::string installed = exeDir + kExeFileName;
    const std::int64_t t0 = ops.tickMs();
    while (ops.countCopies(running, installed) > 0 && ops.tickMs() - t0 < kWaitMs) {
        ops.sleepMs(10);
        ops.pumpMessages();
    }
    if (ops.countCopies(running, installed) > 0) {
        ops.tell(QStringLiteral("Для обновления программы необходимо закрыть текущую программу и запустить файл "
                                "new.exe."),
                 kCaption);
        return SwapOutcome::OldStillRunning;
    }

    if (!ops.isAuthentic(update)) {
        ops.tell(QStringLiteral("Новая версия программы не прошла проверку подлинности и не установлена."), kCaption);
        return SwapOutcome::NotAuthentic;
    }

    // The old program keeps a second name until the new one has started; without it (a fresh folder, or a file
    // system without hard links) the rename alone still never leaves the folder without "Orlamo.exe".
    const std::string replaced = exeDir + kReplacedExeFileName;
    ops.removeFile(replaced);
    const bool kept = ops.linkFile(installed, replaced);
    if (ops.renameFile(update, installed)) {
        ops.tell(QStringLiteral("Программа обновлена."), kCaption);
        ops.startDetached(installed, exeDir);
        return SwapOutcome::Installed;
    }
    if (kept) ops.removeFile(replaced);
    ops.tell(QStringLiteral("Ошибка при обновлении.\nДля обновления программы запустите файл new.exe с правами "
                            "администратора"),
             kCaption);
    return SwapOutcome::RenameFailed;
}

void RemoveReplacedProgram(const std::string& exeDir, const SwapOps& ops) {
    ops.removeFile(exeDir + kReplacedExeFileName);
}

SwapOps SystemSwapOps() {
    SwapOps ops;
    ops.countCopies = [](const std::string& name, const std::string& exePath) {
        return platform::CountCopies(name, exePath);
    };
    ops.tickMs = [] { return static_cast<std::int64_t>(platform::TickCountMs()); };
    ops.sleepMs = [](int ms) { platform::SleepMs(ms); };
    ops.pumpMessages = [] { QCoreApplication::processEvents(); };
    ops.isAuthentic = [](const std::string& path) { return platform::IsAuthenticOwnFile(path); };
    ops.removeFile = [](const std::string& path) { return ::unlink(path.c_str()) == 0; };
    ops.linkFile = [](const std::string& from, const std::string& to) { return ::link(from.c_str(), to.c_str()) == 0; };
    ops.renameFile = [](const std::string& from, const std::string& to) {
        return std::rename(from.c_str(), to.c_str()) == 0;
    };
    ops.startDetached = [](const std::string& path, const std::string& dir) {
        return platform::StartDetached(path, {}, dir);
    };
    ops.tell = [](const QString& text, const QString& caption) {
        ui::Messages::ShowQ(text, caption, ui::Buttons::Ok, ui::Icon::None);
    };
    return ops;
}

} // namespace orlamo::app
