stand-in for MOUSE/MOUSE.COM
