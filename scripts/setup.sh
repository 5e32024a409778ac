#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Brivola need, when missing.
set -euo pipefail

packages=(g++ cmake make pkg-config qt6-base-dev qt6-translations-l10n libbenchmark-dev
          clang-format xvfb xauth unzip ca-certificates fonts-dejavu-core chromium
          dpkg-dev desktop-file-utils appstream libxlsxwriter-dev libminizip-dev zlib1g-dev
          python3-openpyxl libreoffice-calc-nogui locales
          libqt6sql6-sqlite poppler-utils sqlite3)
# Node.js runs the browser test and brings npm; the machines usually have it already.
command -v npm >/dev/null || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

# The map script and the browser driver come from npm, pinned by package-lock.json.
install_npm_packages() {
    cd "$(dirname "$0")/.."
    if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
        npm ci --no-audit --no-fund --loglevel=error
    fi
}

# The tests write numbers under a German C library locale too, where a library that formats with
# printf would write "52,5323": the locale must exist for that to be seen.
german_locale_ready() {
    locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'
}

generate_german_locale() {
    german_locale_ready && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "The locale de_DE.UTF-8 is missing. Generate it as root: bash scripts/setup.sh" >&2
        exit 1
    fi
    # locale-gen builds every locale enabled in /etc/locale.gen, so the line is enabled there.
    if grep -q '^# *de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
        sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
    elif ! grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
        echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen
    fi
    locale-gen
}

if [ ${#missing[@]} -eq 0 ]; then
    generate_german_locale
    install_npm_packages
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them as root: apt-get install ${missing[*]}" >&2
    exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
generate_german_locale
install_npm_packages
