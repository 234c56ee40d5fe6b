#!/usr/bin/env bash
# Builds the Debian packages (the deb preset), lints each, installs them all with apt as a user
# would, runs the installed programs, the end-to-end open test and the library's example against
# the installed files, removes the packages again and checks that they left no file behind.
# Runs as the user; calls sudo for apt only. The install round trip is skipped where one of the
# packages is installed already, so as not to remove someone's own install.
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
expected=(libfx2control1 libfx2control-dev fx2-control fx2-virtual-board fx2-control-dkms)
if [ -n "$(find build/deb -maxdepth 1 -name 'python3-fx2control_*.deb')" ]; then
  expected+=(python3-fx2control)
fi
debs=()
names=()
for name in "${expected[@]}"; do
  found=(build/deb/"${name}"_*.deb)
  if [ ${#found[@]} -ne 1 ] || [ ! -f "${found[0]}" ]; then
    echo "check-debian-package: expected one package $name in build/deb, found: ${found[*]}" >&2
    exit 1
  fi
  deb=${found[0]}
  debs+=("./$deb")
  names+=("$name")
  echo "package: $deb, $(stat -c %s "$deb") bytes, installed size $(dpkg-deb -f "$deb" Installed-Size) KiB"
  echo "  Depends: $(dpkg-deb -f "$deb" Depends)"
  for field in Recommends Suggests; do
    value=$(dpkg-deb -f "$deb" "$field")
    [ -z "$value" ] || echo "  $field: $value"
  done
done

# Errors and warnings fail the check; notes are printed for the reader.
echo "lintian:"
lintian --fail-on error,warning --display-info "${debs[@]}" | sed 's/^/  /'

for name in "${names[@]}"; do
  if dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'ok installed'; then
    echo "check-debian-package: $name is installed on this machine; install round trip skipped"
    exit 0
  fi
done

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
DEBIAN_FRONTEND=noninteractive "${sudo_if_needed[@]}" apt-get install -y -qq "${debs[@]}" >"$scratch/apt.log" 2>&1 ||
  { cat "$scratch/apt.log"; exit 1; }
installed_packages >"$scratch/packages-after"
comm -13 "$scratch/packages-before" "$scratch/packages-after" >"$scratch/new-packages"
echo "apt-get install: $(tr '\n' ' ' <"$scratch/new-packages")"
dpkg -L "${names[@]}" >"$scratch/package-files"

echo "installed: $(command -v fx2-control): $(env -u DISPLAY -u WAYLAND_DISPLAY fx2-control --version)"
echo "installed: $(command -v fx2ctl): $(fx2ctl --version)"
echo "installed: $(command -v fx2-virtual-board): $(fx2-virtual-board --version)"

# The end-to-end test of opening and closing and the library's example, against the installed
# files. Screenshots go beside the build's own.
status=0
(cd tests/e2e &&
  FX2_STAGE_DIR=/usr FX2_E2E_SCREENSHOTS="$PWD/../../build/e2e-screenshots-package" \
    PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -W ignore::DeprecationWarning -m unittest \
    test_open_close test_desktop_identity) || status=$?
(cd tests/lib && FX2_STAGE_DIR=/usr PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -m unittest \
  test_library_example) || status=$?
# The Python module as installed: a read from python3 -c under the installed launcher, then its
# tests of the module itself and of each call's request against /usr.
if [[ " ${names[*]} " == *" python3-fx2control "* ]]; then
  read_a=$(fx2-virtual-board --port-a 5A -- /usr/bin/python3 -c \
    'import fx2control; print(hex(fx2control.open().read("A")))' | grep -v ' | mode=') || true
  echo "installed: python3 -c \"fx2control.open().read('A')\" under fx2-virtual-board --port-a 5A: $read_a"
  [ "$read_a" = 0x5a ] || status=1
  (cd tests/python && FX2_STAGE_DIR=/usr FX2_PYTHON_DIR=lib/python3/dist-packages \
    PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -m pytest -q -p no:cacheprovider \
    test_installed_module.py test_requests.py) || status=$?
fi

DEBIAN_FRONTEND=noninteractive "${sudo_if_needed[@]}" apt-get remove -y -qq "${names[@]}" >"$scratch/apt.log" 2>&1 ||
  { cat "$scratch/apt.log"; exit 1; }
file_list >"$scratch/after"

# Left behind: whatever is there now and was not before, except what the packages that came
# in as dependencies brought.
while read -r package; do
  case " ${names[*]} " in
    *" $package "*) ;;
    *) dpkg -L "$package" 2>/dev/null ;;
  esac
done <"$scratch/new-packages" | sort -u >"$scratch/dependency-files"
comm -13 "$scratch/before" "$scratch/after" | comm -23 - "$scratch/dependency-files" >"$scratch/left"
comm -23 "$scratch/before" "$scratch/after" >"$scratch/gone"
if [ -s "$scratch/left" ] || [ -s "$scratch/gone" ]; then
  echo "check-debian-package: installing and removing the packages changed the file system:" >&2
  sed 's/^/  left behind: /' "$scratch/left" >&2
  sed 's/^/  gone: /' "$scratch/gone" >&2
  exit 1
fi
echo "apt-get remove: no file left behind ($(wc -l <"$scratch/package-files") paths were installed)"
if [ "$status" -ne 0 ]; then
  echo "check-debian-package: a test failed against the installed packages" >&2
fi
exit "$status"
