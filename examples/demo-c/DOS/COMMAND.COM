stand-in for DOS/COMMAND.COM
