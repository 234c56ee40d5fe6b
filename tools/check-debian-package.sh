#!/usr/bin/env bash
# Builds the Debian package (the deb preset), lints it, installs it with apt as a user would,
# runs the installed fx2-control and the end-to-end open test against the installed files,
# removes the package again and checks that it left no file behind.
# Runs as the user; calls sudo for apt only. The install round trip is skipped where
# fx2-control is installed already, so as not to remove someone's own install.
#   tools/check-debian-package.sh
set -euo pipefail
cd "$(dirname "$0")/.."

sudo_if_needed=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_if_needed=(sudo)
fi

log=build/deb-workflow.log
mkdir -p build
if ! cmake --workflow --preset deb >"$log" 2>&1; then
  tail -n 40 "$log"
  echo "check-debian-package: building the package failed (log: $log)" >&2
  exit 1
fi
packages=(build/deb/fx2-control_*.deb)
if [ ${#packages[@]} -ne 1 ]; then
  echo "check-debian-package: expected one package in build/deb, found: ${packages[*]}" >&2
  exit 1
fi
deb=${packages[0]}
echo "package: $deb, $(stat -c %s "$deb") bytes, installed size $(dpkg-deb -f "$deb" Installed-Size) KiB"
echo "Depends: $(dpkg-deb -f "$deb" Depends)"
echo "Recommends: $(dpkg-deb -f "$deb" Recommends)"

# Errors fail the check; warnings and notes are printed for the reader.
echo "lintian:"
lintian --fail-on error --display-info "$deb" | sed 's/^/  /'

if dpkg-query -W -f='${Status}' fx2-control 2>/dev/null | grep -q 'ok installed'; then
  echo "check-debian-package: fx2-control is installed on this machine; install round trip skipped"
  exit 0
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# What a package can leave behind lies in these folders; dpkg's and apt's own records and
# caches change with every install and are left out.
file_list() {
  find /usr /etc /opt /srv /var \
    \( -path /var/lib/dpkg -o -path /var/lib/apt -o -path /var/cache -o -path /var/log \
       -o -path /var/tmp -o -path /var/backups \) -prune -o -print 2>/dev/null | sort
}
installed_packages() {
  dpkg-query -W -f='${db:Status-Status} ${Package}\n' | awk '$1 == "installed" { print $2 }' | sort
}

file_list >"$scratch/before"
installed_packages >"$scratch/packages-before"
DEBIAN_FRONTEND=noninteractive "${sudo_if_needed[@]}" apt-get install -y -qq "./$deb" >"$scratch/apt.log" 2>&1 ||
  { cat "$scratch/apt.log"; exit 1; }
installed_packages >"$scratch/packages-after"
comm -13 "$scratch/packages-before" "$scratch/packages-after" >"$scratch/new-packages"
echo "apt-get install: $(tr '\n' ' ' <"$scratch/new-packages")"
dpkg -L fx2-control >"$scratch/package-files"

echo "installed: $(command -v fx2-control): $(env -u DISPLAY -u WAYLAND_DISPLAY fx2-control --version)"

# The end-to-end test of opening and closing, against the installed programs. Screenshots go
# beside the build's own.
status=0
(cd tests/e2e &&
  FX2_STAGE_DIR=/usr FX2_E2E_SCREENSHOTS="$PWD/../../build/e2e-screenshots-package" \
    PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -W ignore::DeprecationWarning -m unittest \
    test_open_close test_desktop_identity) || status=$?

DEBIAN_FRONTEND=noninteractive "${sudo_if_needed[@]}" apt-get remove -y -qq fx2-control >"$scratch/apt.log" 2>&1 ||
  { cat "$scratch/apt.log"; exit 1; }
file_list >"$scratch/after"

# Left behind: whatever is there now and was not before, except what the packages that came
# in as dependencies brought.
while read -r package; do
  [ "$package" = fx2-control ] || dpkg -L "$package" 2>/dev/null
done <"$scratch/new-packages" | sort -u >"$scratch/dependency-files"
comm -13 "$scratch/before" "$scratch/after" | comm -23 - "$scratch/dependency-files" >"$scratch/left"
comm -23 "$scratch/before" "$scratch/after" >"$scratch/gone"
if [ -s "$scratch/left" ] || [ -s "$scratch/gone" ]; then
  echo "check-debian-package: installing and removing fx2-control changed the file system:" >&2
  sed 's/^/  left behind: /' "$scratch/left" >&2
  sed 's/^/  gone: /' "$scratch/gone" >&2
  exit 1
fi
echo "apt-get remove: no file left behind ($(wc -l <"$scratch/package-files") paths were installed)"
if [ "$status" -ne 0 ]; then
  echo "check-debian-package: the end-to-end test failed against the installed package" >&2
fi
exit "$status"
