#!/bin/bash
# A private Firebird 3 server for the tests and for trying a shared store by hand: Debian's firebird3.0-server
# started as an ordinary process of the caller, never the system service, on 127.0.0.1 and a port of the caller's
# choice (never 3050), with a configuration and a security database of its own.
#
# usage: tools/private_firebird.sh FOLDER PORT  <<< 'SYSDBA password'
#
# The SYSDBA password is read as one line of standard input, so it never shows in the process list. FOLDER (made
# when missing, left in place afterwards) receives:
#   root/           what the server reads as its root ($FIREBIRD): symlinks to the packaged files (messages,
#                   plugins, character sets) beside our own firebird.conf (RemoteServicePort = PORT,
#                   RemoteBindAddress = 127.0.0.1, SecurityDatabase = FOLDER/security3.fdb) and databases.conf
#                   (the alias security.db for that database);
#   security3.fdb   made here as the package's own postinst makes it: an empty database through the embedded
#                   engine, filled by /usr/share/firebird/3.0/security.sql, then SYSDBA given the password read
#                   above (create or alter user ... using plugin Srp), all with FIREBIRD pointing at root/ so the
#                   user lands in this database and nowhere else;
#   lock/           the engine's lock folder ($FIREBIRD_LOCK), ours alone.
# Then the script becomes the server (exec /usr/sbin/firebird, SuperServer in the foreground): the caller's child
# is the server itself, and SIGTERM stops it. Nothing outside FOLDER is written, so an ordinary user can run it.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 FOLDER PORT  (SYSDBA password on standard input)" >&2; exit 2; }
folder=$(realpath -m "$1")
port=$2
case "$port" in '' | *[!0-9]*) echo "PORT must be a number" >&2; exit 2 ;; esac
[ "$port" != 3050 ] || { echo "port 3050 belongs to the system's server" >&2; exit 2; }
IFS= read -r password || { echo "no SYSDBA password on standard input" >&2; exit 2; }
[ -n "$password" ] || { echo "the SYSDBA password is empty" >&2; exit 2; }

package=/usr/lib/x86_64-linux-gnu/firebird/3.0
server=/usr/sbin/firebird
[ -x "$server" ] || { echo "$server is missing: apt-get install firebird3.0-server" >&2; exit 1; }

mkdir -p "$folder/root" "$folder/lock"
chmod 700 "$folder" "$folder/lock"
for f in "$package"/*; do
    name=$(basename "$f")
    case "$name" in firebird.conf | databases.conf) ;; *) ln -sfn "$f" "$folder/root/$name" ;; esac
done
security="$folder/security3.fdb"
cat >"$folder/root/firebird.conf" <<EOF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $security
EOF
cat >"$folder/root/databases.conf" <<EOF
security.db = $security
EOF
export FIREBIRD="$folder/root" FIREBIRD_LOCK="$folder/lock"

if [ ! -e "$security" ]; then
    # Statements go in as script files (isql-fb's line editor drops bytes above 0x7F from standard input); the
    # one with the password is readable by us alone and gone at once.
    steps=$(mktemp -d)
    trap 'rm -rf "$steps"' EXIT
    printf "create database '%s';\n" "$security" >"$steps/create.sql"
    isql-fb -q -i "$steps/create.sql"
    isql-fb -q -user SYSDBA -i /usr/share/firebird/3.0/security.sql "$security"
    (umask 077 && printf "create or alter user SYSDBA password '%s' using plugin Srp;\ncommit;\n" \
        "${password//\'/\'\'}" >"$steps/password.sql")
    isql-fb -q -user SYSDBA -i "$steps/password.sql" "$security"
    rm -rf "$steps"
    trap - EXIT
fi
exec "$server"
