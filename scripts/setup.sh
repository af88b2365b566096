# Shared by scripts/run and scripts/test: installs what is missing and knows
# where things are. Sourced, not run.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="$(nproc 2>/dev/null || echo 2)"

PACKAGES=(
    cmake ninja-build g++ pkg-config dpkg-dev
    clang libclang-rt-14-dev clang-format clang-tidy
    qt6-base-dev qt6-qpa-plugins qt6-charts-dev libqt6opengl6-dev libgl-dev
    libcurl4-openssl-dev libssl-dev libpng-dev zlib1g-dev libsqlite3-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    python3 python3-xlrd
    xvfb xauth fonts-dejavu-core
    fonts-liberation2 qt6-translations-l10n
)

install_missing() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if ((${#missing[@]})); then
        echo "installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -ne 0 ] && sudo="sudo"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

# configure DIR [cmake options...]: configures once, then only rebuilds. A
# folder whose options changed is configured afresh, so that an option added or
# dropped since takes effect rather than the old cache.
configure() {
    local dir="$1"
    shift
    local stamp="$dir/configure-options" options
    options="$(printf '%s\n' "$@")"
    if [ ! -f "$dir/build.ninja" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$options" ]; then
        cmake --fresh -S "$ROOT" -B "$dir" -G Ninja "$@"
        printf '%s\n' "$options" >"$stamp"
    fi
}
