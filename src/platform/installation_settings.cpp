// Installation settings in an INI file of the settings folder.
#include "platform/installation_settings.h"

#include "platform/data_protection.h"

#include <QSettings>
#include <stdexcept>

#ifndef ORLAMO_DEFAULT_PRIMARY_HOST
#define ORLAMO_DEFAULT_PRIMARY_HOST "tv1.orlamo.ru"
#endif
#ifndef ORLAMO_DEFAULT_BACKUP_HOST
#define ORLAMO_DEFAULT_BACKUP_HOST "tv2.orlamo.ru"
#endif

namespace orlamo::platform {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}
std::string B(const QString& s) {
    return s.toStdString();
}

// A key that is absent and a key that is present but empty both give the fallback, so an empty
// value in the file can't be told from a missing one.
std::string Read(QSettings& s, const char* name, const std::string& fallback) {
    const QVariant v = s.value(QString::fromLatin1(name));
    if (!v.isValid() || v.toString().isEmpty()) return fallback;
    return B(v.toString());
}

// The text is trimmed and must be a whole number from 1 to 86400 (one day). " 45 " gives 45, while
// "0", "-5", "90000", "5m" and an absent key, whose text is empty, give the fallback.
int ReadSeconds(QSettings& s, const char* name, int fallback) {
    bool ok = false;
    const int n = s.value(QString::fromLatin1(name)).toString().trimmed().toInt(&ok);
    return ok && n > 0 && n <= 24 * 3600 ? n : fallback;
}

// The name is appended with no separator, so `dir` must already end in '/'.
QString FilePath(const std::string& dir) {
    return Q(dir + kInstallationFileName);
}

} // namespace

InstallationSettings ReadInstallationSettings(const ProgramFolders& folders) {
    QSettings s(FilePath(folders.settingsDir), QSettings::IniFormat);
    InstallationSettings r;
    r.primaryHost = Read(s, "PrimaryHost", ORLAMO_DEFAULT_PRIMARY_HOST);
    r.backupHost = Read(s, "BackupHost", ORLAMO_DEFAULT_BACKUP_HOST);
    // The file is looked up in settingsDir but the default store lies in dataDir; the two differ
    // when the user's own folders are in use.
    r.databaseLocation = Read(s, "DatabaseLocation", folders.dataDir + "ORB.gdb");
    r.databaseUser = Read(s, "DatabaseUser", "SYSDBA");
    r.databasePassword = Unprotect(Read(s, "DatabasePassword", ""));
    // Tested after Unprotect, so one check covers both an empty setting and a stored value from
    // which no password could be recovered.
    if (r.databasePassword.empty()) r.databasePassword = "qobzerind";
    r.exchangeTimeoutSeconds = ReadSeconds(s, "ExchangeTimeout", kDefaultExchangeTimeoutSeconds);
    return r;
}

InstallationSettings ReadInstallationSettings(const std::string& exeDir) {
    return ReadInstallationSettings(ProgramFolders::Beside(exeDir));
}

// Values are written unchecked and the rules are applied on reading: an empty host or a timeout of
// 0 is stored as given, and the next ReadInstallationSettings returns the default for it.
void WriteInstallationSettings(const std::string& settingsDir, const InstallationSettings& settings) {
    QSettings s(FilePath(settingsDir), QSettings::IniFormat);
    s.setValue(QStringLiteral("PrimaryHost"), Q(settings.primaryHost));
    s.setValue(QStringLiteral("BackupHost"), Q(settings.backupHost));
    s.setValue(QStringLiteral("DatabaseLocation"), Q(settings.databaseLocation));
    s.setValue(QStringLiteral("DatabaseUser"), Q(settings.databaseUser));
    // Empty stays empty (it reads as the default): there is nothing to hide.
    s.setValue(QStringLiteral("DatabasePassword"),
               Q(settings.databasePassword.empty() ? std::string() : Protect(settings.databasePassword)));
    s.setValue(QStringLiteral("ExchangeTimeout"), settings.exchangeTimeoutSeconds);
    // Forces the write now so that status() tells its outcome. Left to the destructor, the write
    // would happen after the check and a failure would go unreported.
    s.sync();
    if (s.status() != QSettings::NoError)
        throw std::runtime_error("cannot write " + settingsDir + kInstallationFileName);
}

bool ProtectPlainDatabasePassword(const ProgramFolders& folders) {
    if (folders.sharedSettings) return false;
    QSettings s(FilePath(folders.settingsDir), QSettings::IniFormat);
    // The fallback is empty, not the default password, so a file that sets none is left alone and
    // the default is never written into it.
    const std::string stored = Read(s, "DatabasePassword", "");
    // The IsProtected test makes the call repeatable: a value protected by an earlier run is not
    // wrapped a second time.
    if (stored.empty() || IsProtected(stored) || !s.isWritable()) return false;
    s.setValue(QStringLiteral("DatabasePassword"), Q(Protect(stored)));
    s.sync();
    return s.status() == QSettings::NoError;
}

} // namespace orlamo::platform
