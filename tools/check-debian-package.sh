#!/usr/bin/env bash
# Builds the Debian source package and its binary packages from a copy of the tree as a clone
# has it (dpkg-buildpackage), lints the .changes, runs the packages' autopkgtest tests
# (debian/tests) on this machine, which installs the packages with apt, then removes them again
# and checks that they left no file behind.
# Runs as the user; calls sudo for apt and autopkgtest only. The install round trip is skipped
# where one of the packages is installed already, so as not to remove someone's own install.
#   tools/check-debian-package.sh        (the files it makes: build/debian-package/)
set -euo pipefail
cd "$(dirname "$0")/.."

sudo_if_needed=()
as_user=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_if_needed=(sudo)
  as_user=(--user "$(id -un)")
fi

out=$PWD/build/debian-package
rm -rf "$out"
mkdir -p "$out/fx2-control"
# What git tracks or would track, as it is now in the working tree: no build folder, nothing
# ignored, so that dpkg-source packs what a clean clone holds.
git ls-files -z --cached --others --exclude-standard |
  tar --null --files-from=- --ignore-failed-read --create --file=- 2>/dev/null |
  tar --extract --file=- --directory="$out/fx2-control"

if ! (cd "$out/fx2-control" && dpkg-buildpackage -us -uc) >"$out/build.log" 2>&1; then
  tail -n 40 "$out/build.log"
  echo "check-debian-package: building the packages failed (log: $out/build.log)" >&2
  exit 1
fi
changes=("$out"/fx2-control_*.changes)

names=(libfx2control1 libfx2control-dev fx2-control fx2-virtual-board python3-fx2control
       fx2-control-dkms)
debs=()
for name in "${names[@]}"; do
  found=("$out/${name}"_*.deb)
  if [ ${#found[@]} -ne 1 ] || [ ! -f "${found[0]}" ]; then
    echo "check-debian-package: expected one package $name in $out, found: ${found[*]}" >&2
    exit 1
  fi
  deb=${found[0]}
  debs+=("$deb")
  echo "package: ${deb#"$PWD/"}, $(stat -c %s "$deb") bytes, installed size $(dpkg-deb -f "$deb" Installed-Size) KiB"
  for field in Depends Recommends Suggests; do
    value=$(dpkg-deb -f "$deb" "$field")
    [ -z "$value" ] || echo "  $field: $value"
  done
done

# Errors and warnings fail the check; the pedantic, informational and experimental lines are
# printed for the reader.
echo "lintian:"
lintian --fail-on error,warning --pedantic --display-info --display-experimental "${changes[@]}" 2>&1 |
  sed '/^running with root privileges/d; s/^/  /'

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
# The tests run in the built tree, as the user; null: on this very machine, which keeps what each
# test installed. Status 2: a test was skipped (the DKMS build, where no kernel has headers).
status=0
"${sudo_if_needed[@]}" autopkgtest "${as_user[@]}" --output-dir "$out/autopkgtest" \
  "$out/fx2-control" "${debs[@]}" -- null >"$out/autopkgtest.log" 2>&1 || status=$?
# Its record, written as root, stays the user's to read and to remove with the build folder.
"${sudo_if_needed[@]}" chown -R "$(id -u):$(id -g)" "$out/autopkgtest"
sed 's/^/autopkgtest: /' "$out/autopkgtest/summary" 2>/dev/null || true
if [ "$status" -ne 0 ] && [ "$status" -ne 2 ]; then
  grep -v '^autopkgtest \[' "$out/autopkgtest/log" | tail -n 60
  echo "check-debian-package: autopkgtest failed with status $status (log: $out/autopkgtest/log)" >&2
fi
installed_packages >"$scratch/packages-after"
comm -13 "$scratch/packages-before" "$scratch/packages-after" >"$scratch/new-packages"
echo "installed by autopkgtest: $(tr '\n' ' ' <"$scratch/new-packages")"
for name in "${names[@]}"; do
  grep -qx "$name" "$scratch/new-packages" ||
    { echo "check-debian-package: autopkgtest did not install $name" >&2; status=1; }
done
dpkg -L "${names[@]}" >"$scratch/package-files" 2>/dev/null || true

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
# Where a kernel has its headers, DKMS also makes the machine's module-signing key, which it keeps
# for every module it builds, and depmod writes that kernel's module indices: neither is ours.
comm -13 "$scratch/before" "$scratch/after" | comm -23 - "$scratch/dependency-files" |
  grep -Ev '^/var/lib/dkms/mok\.(key|pub)$|^(/usr)?/lib/modules/[^/]+/modules\.[a-z.]+$' \
    >"$scratch/left" || true
comm -23 "$scratch/before" "$scratch/after" >"$scratch/gone"
if [ -s "$scratch/left" ] || [ -s "$scratch/gone" ]; then
  echo "check-debian-package: installing and removing the packages changed the file system:" >&2
  sed 's/^/  left behind: /' "$scratch/left" >&2
  sed 's/^/  gone: /' "$scratch/gone" >&2
  exit 1
fi
echo "apt-get remove: no file left behind ($(wc -l <"$scratch/package-files") paths were installed)"
[ "$status" -eq 0 ] || [ "$status" -eq 2 ]
