-- Recursive Fibonacci: the cost of a function call, a comparison and two subtractions.
-- lua5.4 fib.lua N   prints fib(N).
local function fib(n)
   if n < 2 then
      return n
   end
   return fib(n - 1) + fib(n - 2)
end

local n = tonumber(arg[1])
print(fib(n))
