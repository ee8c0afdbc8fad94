#!/bin/bash
# Installs the Debian 12 packages the build, the program and the tests need; skips what is already there.
# usage: tools/deps.sh [run|server|test]   (server: what run needs, and a database server for tools/run.sh --server)
set -euo pipefail
kind=${1:-test}
pkgs=(cmake ninja-build g++ pkg-config openssl libssl-dev qt6-base-dev qt6-translations-l10n fonts-dejavu-core fonts-liberation
      firebird3.0-server-core firebird-dev firebird3.0-utils libgtest-dev help2man librsvg2-bin libxml2-dev)
if [ "$kind" = server ]; then
    pkgs+=(firebird3.0-server)
fi
if [ "$kind" = test ]; then
    pkgs+=(libbenchmark-dev clang-14 libclang-rt-14-dev libxml2-utils poppler-utils tinyproxy xvfb xauth
          libreoffice-writer-nogui ccache desktop-file-utils lintian firebird3.0-server xmltv-util clang-format-14
          dbus-daemon appstream)
fi
missing=()
for p in "${pkgs[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO=sudo
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
    # firebird3.0-server starts and enables the system's server on port 3050 as it installs. The tests and
    # tools/run.sh --server start a private server of their own (tools/private_firebird.sh) and need none: what
    # the package started is stopped and left disabled, so the machine keeps no server it did not have.
    if [[ " ${missing[*]} " == *" firebird3.0-server "* ]]; then
        if [ -d /run/systemd/system ]; then
            $SUDO systemctl disable --now firebird3.0.service >/dev/null 2>&1 || true
        else
            $SUDO invoke-rc.d firebird3.0 stop >/dev/null 2>&1 || true
        fi
        $SUDO update-rc.d firebird3.0 disable >/dev/null 2>&1 || true
    fi
fi
