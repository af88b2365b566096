# Shared by scripts/run and scripts/test: installs what is missing and knows
# where things are. Sourced, not run.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="$(nproc 2>/dev/null || echo 2)"

PACKAGES=(
    cmake ninja-build g++ pkg-config dpkg-dev
    clang libclang-rt-14-dev clang-format clang-tidy
    qt6-base-dev qt6-qpa-plugins libgl-dev
    libcurl4-openssl-dev libssl-dev libpng-dev zlib1g-dev libsqlite3-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    python3 python3-xlrd
    xvfb xauth fonts-dejavu-core
    fonts-liberation2 qt6-translations-l10n
)

# QCustomPlot draws the statistics window's charts. Its one source file is
# built from Debian's source package on every platform, so every build has
# the same version; Debian's binary package would bring Qt 5's development
# files along. Kept in deps/, which git ignores: nothing of it is committed.
QCUSTOMPLOT_VERSION="2.1.0+dfsg1-3.1"
QCUSTOMPLOT_DIR="$ROOT/deps/qcustomplot"

install_missing() {
    install_packages
    fetch_qcustomplot
}

install_packages() {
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

fetch_qcustomplot() {
    local changelog="$QCUSTOMPLOT_DIR/debian/changelog"
    if [ -f "$changelog" ] && [ "$(dpkg-parsechangelog -l "$changelog" -S Version)" = "$QCUSTOMPLOT_VERSION" ]; then
        return
    fi
    echo "fetching the source package of QCustomPlot $QCUSTOMPLOT_VERSION"
    # The source comes from the archive that offers the binary package, through
    # a list of its own: the system's package sources stay as they are.
    local archive
    archive="$(apt-cache policy libqcustomplot-dev | awk '/ Packages$/ {print $2, $3; exit}')"
    if [ -z "$archive" ]; then
        local sudo=""
        [ "$(id -u)" -ne 0 ] && sudo="sudo"
        $sudo apt-get update -qq
        archive="$(apt-cache policy libqcustomplot-dev | awk '/ Packages$/ {print $2, $3; exit}')"
    fi
    local uri="${archive% *}" suite="${archive#* }"
    local work
    work="$(mktemp -d)"
    mkdir -p "$work/parts" "$work/lists/partial" "$work/cache/archives/partial" "$work/src"
    chmod -R a+rwX "$work" # apt downloads as its own user
    echo "deb-src $uri ${suite%%/*} ${suite#*/}" > "$work/sources.list"
    local apt=(apt-get -qq -o "Dir::Etc::SourceList=$work/sources.list"
        -o "Dir::Etc::SourceParts=$work/parts" -o "Dir::State::Lists=$work/lists"
        -o "Dir::Cache=$work/cache")
    "${apt[@]}" update
    (cd "$work/src" && "${apt[@]}" source "qcustomplot=$QCUSTOMPLOT_VERSION" >/dev/null)
    rm -rf "$QCUSTOMPLOT_DIR"
    mkdir -p "$(dirname "$QCUSTOMPLOT_DIR")"
    mv "$work"/src/qcustomplot-*/ "$QCUSTOMPLOT_DIR"
    rm -rf "$work"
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
