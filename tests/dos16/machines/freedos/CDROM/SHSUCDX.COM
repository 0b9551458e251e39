quillboot test stand-in
