-- A numeric loop: N turns of a for loop that adds (i * i) % 1000 to a sum.
-- lua5.4 loop.lua N   prints the sum.
local function main(n)
   local sum = 0
   for i = 1, n do
      sum = sum + (i * i) % 1000
   end
   print(sum)
end

main(tonumber(arg[1]))
