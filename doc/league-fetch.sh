#!/bin/sh
# The league's HTTP recipe, for the hub's nightly event: fetch every
# member's packet from the URL after the TAB of its line in MEMBERS into
# INBOX, one file per member named by its key. A packet that cannot be
# fetched leaves the one fetched before in place.
#   league-fetch.sh MEMBERS INBOX
set -u
members=$1
inbox=$2
status=0
tab=$(printf '\t')
while IFS= read -r line; do
  case $line in '#'* | '') continue ;; esac
  key=${line%% *}
  case $line in *"$tab"*) url=${line#*"$tab"} ;; *) continue ;; esac
  url=${url##* }
  name=$(printf '%s' "$key" | tr -c 'A-Za-z0-9' '_')
  # Only http and https, a bounded size and time: the URL is fetched every night.
  if curl --fail --silent --show-error --proto '=http,https' --max-time 60 --max-filesize 524288 \
       --output "$inbox/.$name.part" -- "$url"; then
    mv -f "$inbox/.$name.part" "$inbox/$name.pkt"
  else
    rm -f "$inbox/.$name.part"
    status=1
  fi
done < "$members"
exit $status
