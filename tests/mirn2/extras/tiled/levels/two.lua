return {
  width = 10, height = 20, tilewidth = 32, tileheight = 32, renderorder = "right-down",
  tilesets = { { firstgid = 1, tiles = { { id = 0, image = "gem.png" } } } },
  layers = {
    {
      type = "objectgroup", name = "stuff",
      objects = {
        { type = "gem", gid = 1, x = 0, y = 32, width = 32, height = 32 },
        { type = "gem", gid = 1, x = 64, y = 320, width = 32, height = 32 },
        { type = "wall", shape = "polygon", x = 10, y = 100, polygon = { { x = 0, y = 0 }, { x = 20, y = 0 }, { x = 20, y = 10 } } }
      }
    }
  }
}
