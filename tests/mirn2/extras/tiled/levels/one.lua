-- A small level exercising every layer rule, flipped ids, collision shapes, properties,
-- an animated tile and ids that name no tile.
return {
  version = "1.2",
  orientation = "orthogonal",
  renderorder = "right-down",
  width = 20,
  height = 30,
  tilewidth = 32,
  tileheight = 32,
  tilesets = {
    {
      name = "things",
      firstgid = 1,
      tiles = {
        {
          id = 0,
          image = "../images/game/ball.png",
          animation = {
            { tileid = 0, duration = 100 },
            { tileid = 4, duration = 0 }
          }
        },
        {
          id = 2,
          image = "missing.png"
        },
        {
          id = 4,
          image = "gem.png",
          properties = { ["kind"] = "gem", ["fill"] = "0,0,1", ["bounce"] = 0.5, ["b_glow"] = 3 },
          objectGroup = {
            objects = {
              { shape = "rectangle", x = 0, y = 0, width = 16, height = 8 },
              { shape = "polygon", x = 4, y = 4, polygon = { { x = 0, y = 0 }, { x = 8, y = 0 }, { x = 8, y = 8 } } },
              { shape = "ellipse", x = 0, y = 0, width = 4, height = 4 }
            }
          }
        }
      }
    }
  },
  layers = {
    { type = "tilelayer", name = "logic", data = { 1, 2, 3 } },
    {
      type = "objectgroup",
      name = "logic",
      objects = {
        { name = "spawn", type = "spawn", x = 10, y = 20 },
        { name = "exit", type = "exit", x = 30, y = 40 }
      }
    },
    { type = "objectgroup", name = "ignore", objects = { { type = "nothing", x = 1, y = 1 } } },
    {
      type = "objectgroup",
      name = "things",
      objects = {
        -- 0x80000005: tile 5 mirrored horizontally
        {
          type = "gem", shape = "rectangle", gid = 2147483653, x = 100, y = 200, width = 32, height = 32,
          rotation = 0, visible = true,
          properties = {
            ["hasBody"] = true, ["bodyType"] = "dynamic", ["linearVelocity"] = "100,-50",
            ["b_spin"] = 1, ["b_spin_2"] = 2, ["fill"] = "1,0,0", ["kind"] = false
          }
        },
        -- 0x60000005: tile 5, vertical and diagonal flags
        { type = "gem", gid = 1610612741, x = 200, y = 200, width = 32, height = 32, visible = true },
        { type = "ball", gid = 1, x = 300, y = 300, width = 32, height = 32, visible = true },
        {
          type = "wall", shape = "polygon", x = 50, y = 50, visible = true,
          polygon = { { x = 0, y = 0 }, { x = 40, y = 0 }, { x = 40, y = 20 } },
          properties = { ["fill"] = "00FF00" }
        },
        { type = "box", shape = "rectangle", x = 400, y = 500, width = 60, height = 40, visible = false },
        { type = "far", gid = 8589934592, x = 10, y = 10, width = 8, height = 8 },
        { type = "half", gid = 5.5, x = 10, y = 10, width = 8, height = 8 },
        { type = "lost", gid = 3, x = 500, y = 100, width = 20, height = 20 },
        { type = "nobody", gid = 99, x = 500, y = 150, width = 20, height = 20 }
      }
    }
  }
}
