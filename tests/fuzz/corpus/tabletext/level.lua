return {
  ["width"] = 4; ["height"] = 4; tilewidth = 16; tileheight = 16;
  tilesets = { { firstgid = 1; tiles = { { id = 0; image = "../images/game/coin.png" } } } };
  layers = {
    { type = "objectgroup"; name = "a"; objects = {
      { gid = 2147483649; x = 0; y = 16; width = 16; height = 16; properties = { ["b_spin"] = 1 } };
      { shape = "polygon"; x = 1; y = 2; polygon = { { x = 0, y = 0 }, { x = 4, y = 0 }, { x = 4, y = 4 } } };
    } };
  };
}
