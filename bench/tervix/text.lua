-- Building a long text: N appends of a short text, then its length.
-- lua5.4 text.lua N   prints the length (3 * N).
-- Lua's strings are immutable and `text = text .. "abc"` copies the whole text each time
-- (quadratic: hours at this size), so the text is built the way Lua programs build one: the
-- pieces go into a table and table.concat joins them once.
local function main(n)
   local parts = {}
   for i = 1, n do
      parts[i] = "abc"
   end
   local text = table.concat(parts)
   print(#text)
end

main(tonumber(arg[1]))
