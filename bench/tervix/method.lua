-- Method calls: N calls of add() on one object, each adding to its field; then the total.
-- lua5.4 method.lua N   prints the total.
local Counter = {}
Counter.__index = Counter

function Counter.new()
   return setmetatable({ total = 0 }, Counter)
end

function Counter:add(n)
   self.total = self.total + n
end

local function main(n)
   local counter = Counter.new()
   for i = 1, n do
      counter:add(i % 7)
   end
   print(counter.total)
end

main(tonumber(arg[1]))
