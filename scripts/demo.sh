#!/usr/bin/env bash
# Builds Veranth and starts it on the demo Corvane site, creating the site first when there is none.
# On a demo site it starts with the main database open, so the repair utilities are on the Veranth
# menu at once; arguments given (a database to open) are passed on instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
site="${VERANTH_SITE_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/veranth/demo-site}"
# Every demo site has this support password; veranth-cli demo-site sets it.
demo_password="demo"
if [ ! -f "$site/QOR32.INI" ]; then
  ./build/bin/veranth-cli demo-site "$site" >/dev/null
  echo "Created a demo Corvane site in $site"
fi
is_demo=false
head -n 1 "$site/QOR32.INI" | grep -q '^; Demo Corvane site' && is_demo=true
if $is_demo && [ ! -f "$site/support-password" ]; then
  # A demo site made by an earlier version has none; a real site is never touched.
  ./build/bin/veranth-cli --site "$site" --answer "text:$demo_password" --answer "text:$demo_password" \
    support-password set >/dev/null
fi
export VERANTH_SITE_DIR="$site"
echo "Starting Veranth on the site in $site"
if $is_demo; then
  echo "Support password of the demo site (Veranth > Display shows File > Open DataBase and New): $demo_password"
  main_folder="$(sed -n 's/^Main=//p' "$site/QOR32.INI" | head -n 1)"
  [ $# -eq 0 ] && set -- "${main_folder}Mainqor.mdb"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: starting under a virtual X server (xvfb-run); nothing will be visible." >&2
  exec xvfb-run -a ./build/bin/veranth "$@"
fi
exec ./build/bin/veranth "$@"
