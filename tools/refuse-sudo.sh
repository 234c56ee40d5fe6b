#!/usr/bin/env bash
# Stops a script that was started with sudo: the scripts call sudo themselves for apt, and a
# build made as root leaves files the user cannot change or remove. Root's own login (a CI
# machine, a container) is fine.
#   tools/refuse-sudo.sh SCRIPT_NAME
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "${SUDO_USER}" != root ]; then
  echo "$1: run it as yourself, without sudo: it asks for sudo only to install packages." >&2
  exit 1
fi
