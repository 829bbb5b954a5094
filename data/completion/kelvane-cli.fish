# SPDX-License-Identifier: GPL-3.0-or-later
# fish completion for kelvane-cli: commands, each command's options, methods, and files (containers,
# FILE.cry, for decrypt, cat, verify and rekey).

set -l commands encrypt decrypt cat verify rekey info wipe keys
complete -c kelvane-cli -f

complete -c kelvane-cli -n "not __fish_seen_subcommand_from $commands" -s h -l help -d 'help'
complete -c kelvane-cli -n "not __fish_seen_subcommand_from $commands" -s V -l version -d 'version'
complete -c kelvane-cli -n "not __fish_seen_subcommand_from $commands" -a encrypt -d 'write FILE.cry beside each FILE, then wipe FILE'
complete -c kelvane-cli -n "not __fish_seen_subcommand_from $commands" -a decrypt -d 'write each FILE.cry back as FILE'
complete -c kelvane-cli -n "not __fish_seen_subcommand_from $commands" -a cat -d 'plain content of each FILE.cry to standard output'
complete -c kelvane-cli -n "not __fish_seen_subcommand_from $commands" -a verify -d 'check each FILE.cry; write nothing'
complete -c kelvane-cli -n "not __fish_seen_subcommand_from $commands" -a rekey -d 'give each FILE.cry a new password'
complete -c kelvane-cli -n "not __fish_seen_subcommand_from $commands" -a info -d 'method, plain size and header of each FILE.cry'
complete -c kelvane-cli -n "not __fish_seen_subcommand_from $commands" -a wipe -d 'overwrite each FILE, then erase it'
complete -c kelvane-cli -n "not __fish_seen_subcommand_from $commands" -a keys -d 'the password database\'s entries'

# Options, by the commands that take them.
complete -c kelvane-cli -n '__fish_seen_subcommand_from encrypt decrypt cat verify rekey info wipe keys' -s h -l help -d 'this command\'s help'
complete -c kelvane-cli -n '__fish_seen_subcommand_from encrypt rekey' -s m -l method -x -a 'idea des 3xdes 0 1 2 3 4' -d 'encryption method'
complete -c kelvane-cli -n '__fish_seen_subcommand_from encrypt decrypt cat verify rekey' -s p -l password-file -r -F -d 'password from the first line of a file'
complete -c kelvane-cli -n '__fish_seen_subcommand_from rekey' -s P -l new-password-file -r -F -d 'new password from the first line of a file'
complete -c kelvane-cli -n '__fish_seen_subcommand_from encrypt decrypt' -s o -l output -r -F -d 'one input into this file (- = standard output)'
complete -c kelvane-cli -n '__fish_seen_subcommand_from encrypt decrypt' -s K -l keep -d 'keep the source file'
complete -c kelvane-cli -n '__fish_seen_subcommand_from encrypt decrypt' -s f -l force -d 'overwrite an existing target file'
complete -c kelvane-cli -n '__fish_seen_subcommand_from encrypt decrypt' -s r -l recursive -d 'every file of each directory and below'
complete -c kelvane-cli -n '__fish_seen_subcommand_from encrypt decrypt' -s j -l jobs -x -a '1 2 3 4 6 8 12 16' -d 'files at a time'
complete -c kelvane-cli -n '__fish_seen_subcommand_from encrypt decrypt' -l progress -d 'draw the progress line'
complete -c kelvane-cli -n '__fish_seen_subcommand_from encrypt decrypt' -l no-progress -d 'never draw the progress line'
complete -c kelvane-cli -n '__fish_seen_subcommand_from encrypt decrypt cat verify rekey keys' -s D -l keyfile -r -F -d 'the password database'
complete -c kelvane-cli -n '__fish_seen_subcommand_from encrypt decrypt cat verify rekey keys' -s M -l master-password-file -r -F -d 'master password from the first line of a file'
complete -c kelvane-cli -n '__fish_seen_subcommand_from encrypt decrypt cat verify rekey wipe' -s q -l quiet -d 'errors only'
complete -c kelvane-cli -n '__fish_seen_subcommand_from encrypt decrypt cat verify rekey wipe' -s v -l verbose -d 'a line for every file done'

# What the commands work on: containers are FILE.cry, directories are offered to go down into.
function __kelvane_cli_containers
    set -l token (commandline -ct)
    for name in $token*
        if test -d $name
            echo $name/
        else if string match -qi -- '*.cry' $name
            echo $name
        end
    end
end
complete -c kelvane-cli -n '__fish_seen_subcommand_from encrypt info wipe' -F
complete -c kelvane-cli -n '__fish_seen_subcommand_from decrypt cat verify rekey' -a '(__kelvane_cli_containers)'
complete -c kelvane-cli -n '__fish_seen_subcommand_from keys; and not __fish_seen_subcommand_from list remove prune' -a 'list remove prune'
complete -c kelvane-cli -n '__fish_seen_subcommand_from remove' -F
