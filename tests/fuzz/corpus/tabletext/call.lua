-- a level that tries to run code
return {
  width = 10,
  layers = os.execute("touch /tmp/zv-pwned"),
}
