return { s = "a\tb\065\x41\u{263A}\z
  c", l = [==[ x ]] ]==], n = { 0x1F, -1.5e-3, 1e999 }, [1] = true, [ "k" ] = nil } -- end
--[[ block ]]